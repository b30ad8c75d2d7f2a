#pragma once
// Graphics: PLOT (VDU 25) and CLG (VDU 16) on the shadow screen, the
// statements that send their VDU bytes (PLOT, MOVE, DRAW, FILL, LINE, CIRCLE,
// ELLIPSE, RECTANGLE, ORIGIN, CLG) and the pixel reads POINT( and TINT(.
//
// Programs give graphics units, 2 to a pixel with y upwards from the
// graphics origin; the VDU variable block holds the current and previous
// points in pixels, y downwards. Every PLOT moves the points along: the
// point before the previous (P2) is the old previous one, the previous (P1)
// the old current one, and the new point (P0) becomes the current one.
// Figures are drawn from those three points, clipped to the graphics
// viewport, in the colour and mix mode GCOL chose.

#include <cstdint>

namespace zub {

// VDU 25: PLOT code [k] at graphics point ([x], [y]), each a sign-extended
// 16-bit value. Ignored in MODE 7.
void plot(uint8_t k, int32_t x, int32_t y);

// VDU 24, [p] the eight parameter bytes: the graphics viewport from the
// absolute points (left, bottom) and (right, top), sign-extended 16-bit
// values in graphics units; ignored unless it lies on the screen with left
// <= right and top <= bottom.
void set_graphics_viewport(uint8_t const* p);

// VDU 16: the graphics viewport filled with the graphics background colour
// by its action. Ignored in MODE 7.
void clear_graphics();

// The statement front ends, each sending its VDU bytes through oswrch; [p]
// is just after the keyword and is left after the statement.
// PLOT k,x,y and PLOT x,y (a point).
void exec_plot(uint8_t const*& p);
// MOVE x,y and DRAW x,y.
void exec_move(uint8_t const*& p);
void exec_draw(uint8_t const*& p);
// FILL x,y: a flood fill over the graphics background colour.
void exec_fill(uint8_t const*& p);
// LINE x1,y1,x2,y2 ([p] after LINE, which was not followed by INPUT).
void exec_line_drawing(uint8_t const*& p);
// CIRCLE [FILL] x,y,r and ELLIPSE [FILL] x,y,a,b.
void exec_circle(uint8_t const*& p);
void exec_ellipse(uint8_t const*& p);
// RECTANGLE [FILL] x,y,w[,h] [TO x2,y2]: an outline, a filled rectangle,
// a block copy or (with FILL) a block move.
void exec_rectangle(uint8_t const*& p);
// ORIGIN x,y and CLG.
void exec_origin(uint8_t const*& p);
void exec_clg(uint8_t const*& p);

}
