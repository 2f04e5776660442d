/* Preloaded into xdg-desktop-portal-wlr on a desktop without a GPU.  The
 * portal backend waits for the compositor to offer a DMA-BUF format for its
 * screen copies before it starts a cast; a compositor that renders in
 * software only ever offers shared memory, so every cast would be refused.
 * Each shared-memory offer is passed on and then announced once more as a
 * DMA-BUF offer of the same format and size; without a render device the
 * backend still allocates shared-memory buffers, which the compositor fills.
 *
 * No Wayland headers: only the two libwayland-client entry points below and
 * the event order of zwlr_screencopy_frame_v1 (version 3) are needed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

struct wl_proxy;
typedef void (*listener_fn)(void);

const char *wl_proxy_get_class(struct wl_proxy *proxy);

/* zwlr_screencopy_frame_v1 events, in protocol order. */
struct frame_listener {
    void (*buffer)(void *, struct wl_proxy *, uint32_t format, uint32_t width, uint32_t height,
                   uint32_t stride);
    void (*flags)(void *, struct wl_proxy *, uint32_t);
    void (*ready)(void *, struct wl_proxy *, uint32_t, uint32_t, uint32_t);
    void (*failed)(void *, struct wl_proxy *);
    void (*damage)(void *, struct wl_proxy *, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*linux_dmabuf)(void *, struct wl_proxy *, uint32_t format, uint32_t width, uint32_t height);
    void (*buffer_done)(void *, struct wl_proxy *);
};

/* The backend has one static listener for all its frames. */
static const struct frame_listener *original;
static struct frame_listener wrapped;

/* wl_shm names its two basic formats 0 and 1; all others are DRM fourcc codes. */
static uint32_t drm_format(uint32_t shm_format) {
    if (shm_format == 0)
        return 0x34325241; /* AR24 */
    if (shm_format == 1)
        return 0x34325258; /* XR24 */
    return shm_format;
}

static void buffer_then_dmabuf(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                               uint32_t height, uint32_t stride) {
    original->buffer(data, frame, format, width, height, stride);
    if (original->linux_dmabuf)
        original->linux_dmabuf(data, frame, drm_format(format), width, height);
}

int wl_proxy_add_listener(struct wl_proxy *proxy, void (**implementation)(void), void *data) {
    static int (*next)(struct wl_proxy *, void (**)(void), void *);
    if (!next)
        next = (int (*)(struct wl_proxy *, void (**)(void), void *))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") == 0) {
        if (!original) {
            original = (const struct frame_listener *)implementation;
            wrapped = *original;
            wrapped.buffer = buffer_then_dmabuf;
        }
        if ((const struct frame_listener *)implementation == original)
            implementation = (void (**)(void))&wrapped;
    }
    return next(proxy, implementation, data);
}
