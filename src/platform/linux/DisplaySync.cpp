#include "platform/DisplaySync.h"

#include "platform/linux/ToolkitX11.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace tavrisk {

void syncWithDisplayServer() {
    xcb_connection_t* connection = toolkitXcbConnection();
    if (!connection)
        return;
    xcb_flush(connection);
    // Any request with a reply is a round trip: the server handles a
    // client's requests in order.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace tavrisk
