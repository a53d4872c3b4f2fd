#pragma once
// What the renderer holds of its own beyond the model: the first entry row a tree shows (the
// model keeps a grid's TopRow, not a tree's), how far a tree is scrolled sideways, and the thumb
// of a scroll bar while the user drags it. Everything else is read from the model at paint time.
#include <unordered_map>

namespace quv::form {
class Element;
}

namespace quv::qt {

class ViewState {
public:
    // The first shown entry row of a tree; kept so that the selected entry stays in sight.
    int& topRow(const form::Element* e) { return topRows_[e]; }

    // How many pixels of a tree's entries lie left of its edge, scrolled out of sight.
    int& leftPixel(const form::Element* e) { return leftPixels_[e]; }

    // The entry a tree last kept in sight: the view follows the selection only when it moves,
    // so that the user may scroll it out of sight.
    int& followed(const form::Element* e) { return followed_.try_emplace(e, -1).first->second; }

    // A scroll bar thumb being dragged: the bar (or the grid or tree whose bar it is), the value
    // the thumb shows now, where in the thumb the mouse took hold (pixels along the bar), and
    // for a tree which of its bars it is.
    struct Drag {
        const form::Element* bar = nullptr;
        int value = 0;
        int grab = 0;
        bool horizontal = false;
    };
    Drag drag;

    void forget(const form::Element* e)
    {
        topRows_.erase(e);
        leftPixels_.erase(e);
        followed_.erase(e);
        if (drag.bar == e) drag = {};
    }

private:
    std::unordered_map<const form::Element*, int> topRows_;
    std::unordered_map<const form::Element*, int> leftPixels_;
    std::unordered_map<const form::Element*, int> followed_;
};

}  // namespace quv::qt
