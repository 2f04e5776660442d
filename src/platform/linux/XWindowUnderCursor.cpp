// The window under the pointer through Xlib: the pointer position from
// XQueryPointer, then the stacking order from XQueryTree, walked from the top
// down at each level, counting only mapped, visible (InputOutput) windows.
#include "platform/WindowUnderCursor.h"

#include "platform/linux/XDisplayConnection.h"
#include "platform/linux/XErrorTrap.h"

#include <X11/Xlib.h>

#include <set>

namespace tavrisk {
namespace {

// The child list XQueryTree hands out, freed with XFree.
class ChildList {
public:
    ChildList(Display* dpy, Window w) {
        Window root = 0;
        if (!XQueryTree(dpy, w, &root, &parent_, &children_, &count_)) {
            children_ = nullptr;
            count_ = 0;
            parent_ = 0;
        }
    }
    ~ChildList() {
        if (children_)
            XFree(children_);
    }
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;

    unsigned int size() const { return count_; }
    Window at(unsigned int i) const { return children_[i]; }  // 0 is the bottom
    Window parent() const { return parent_; }

private:
    Window* children_ = nullptr;
    unsigned int count_ = 0;
    Window parent_ = 0;
};

class XWindowFinder : public WindowFinder {
public:
    explicit XWindowFinder(DisplayPtr display)
        : display_(std::move(display)), root_(DefaultRootWindow(display_.get())) {}

    std::optional<WindowHit> find(const std::vector<NativeWindow>& skip) override {
        Display* dpy = display_.get();
        // Windows may vanish while the tree is walked; their errors are
        // noted by the trap instead of ending the process.
        XErrorTrap trap(dpy);
        QPoint pointer;
        if (!pointerPosition(&pointer))
            return std::nullopt;
        const std::set<Window> hidden = withAncestors(skip);
        WindowHit hit;
        hit.pointer = pointer;
        hit.window = root_;
        if (const std::optional<Placement> whole = placement(root_, QPoint(0, 0)))
            hit.rect = whole->outer;
        descend(root_, QPoint(0, 0), pointer, hidden, &hit);
        return hit;
    }

private:
    bool pointerPosition(QPoint* pointer) {
        Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display_.get(), root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY,
                           &mask))
            return false;
        *pointer = QPoint(rootX, rootY);
        return true;
    }

    // The skipped windows and every window between them and the root: a
    // window manager's frame around one of our windows is ours too.
    std::set<Window> withAncestors(const std::vector<NativeWindow>& skip) {
        std::set<Window> hidden;
        for (NativeWindow w : skip) {
            Window current = w;
            while (current != 0 && current != root_ && hidden.insert(current).second)
                current = ChildList(display_.get(), current).parent();
        }
        return hidden;
    }

    struct Placement {
        QRect outer;   // border included, root coordinates
        QPoint inner;  // where its children's coordinates start
    };

    // Where the window is, given its parent's origin in root coordinates;
    // none when it is not shown.
    std::optional<Placement> placement(Window w, QPoint parentOrigin) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_.get(), w, &a))
            return std::nullopt;
        if (w != root_ && (a.map_state != IsViewable || a.c_class != InputOutput))
            return std::nullopt;
        const int border = w == root_ ? 0 : a.border_width;
        const QPoint corner = parentOrigin + QPoint(a.x, a.y);
        return Placement{QRect(corner.x(), corner.y(), a.width + 2 * border, a.height + 2 * border),
                         corner + QPoint(border, border)};
    }

    void descend(Window parent, QPoint parentOrigin, QPoint pointer,
                 const std::set<Window>& hidden, WindowHit* hit) {
        const ChildList children(display_.get(), parent);
        for (unsigned int i = children.size(); i-- > 0;) {
            const Window child = children.at(i);
            if (hidden.count(child))
                continue;
            const std::optional<Placement> place = placement(child, parentOrigin);
            if (!place || !place->outer.contains(pointer))
                continue;
            hit->window = child;
            hit->rect = place->outer;
            descend(child, place->inner, pointer, hidden, hit);
            return;
        }
    }

    DisplayPtr display_;
    Window root_;
};

}  // namespace

std::unique_ptr<WindowFinder> openWindowFinder(const QByteArray& displayName) {
    DisplayPtr display = openDisplayConnection(displayName);
    if (!display)
        return nullptr;
    return std::make_unique<XWindowFinder>(std::move(display));
}

std::optional<WindowHit> windowUnderCursor(const std::vector<NativeWindow>& skip,
                                           const QByteArray& displayName) {
    const std::unique_ptr<WindowFinder> finder = openWindowFinder(displayName);
    if (!finder)
        return std::nullopt;
    return finder->find(skip);
}

}  // namespace tavrisk
