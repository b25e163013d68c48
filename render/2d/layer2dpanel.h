// The frame of a 2D panel, shared by the software and accelerated back ends of the 2D layer.
#pragma once

// The panel's frame lies outside its w x h interior; the accelerated and software forms share it.
template <typename HLine, typename VLine, typename Fill>
void PanelGeometry(int x, int y, int w, int h, int fill, int topLeft, int bottomRight, HLine hline,
                   VLine vline, Fill interior) {
    hline(x - 1, y - 1, w + 2, topLeft);
    vline(x - 1, y, h + 1, topLeft);
    vline(x + w, y, h, bottomRight);
    hline(x, y + h, w + 1, bottomRight);
    interior(x, y, w, h, fill);
}
