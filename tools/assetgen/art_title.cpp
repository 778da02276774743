// The title wordmark: the name in the board's four colours over a little stretch of path.
#include "artwork.h"

#include <cmath>

namespace {

struct TTextBox {
    double Width = 0;
    double XBearing = 0;
};

TTextBox Measure(cairo_t* cr, const char* text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    return {e.width, e.x_bearing};
}

} // namespace

TArtwork DrawTitle(const TFonts& fonts) {
    TArtwork art{"title", TCanvas(TitleWidth, TitleHeight), false};
    art.Canvas.Fill(Theme::Background);
    cairo_t* cr = art.Canvas.Cr();

    // A short run of squares like the board's, the two pieces racing along it.
    const double pathY = 55;
    const double cell = 15;
    const int cells = 11;
    const double pathX = (TitleWidth - cells * cell) / 2;
    RoundedRect(cr, pathX - 2, pathY - 2, cells * cell + 4, cell + 4, 4);
    SetColour(cr, Theme::Outline);
    cairo_fill(cr);
    const TColour order[] = {Theme::Home1,  Theme::Red, Theme::Blue,   Theme::Yellow,
                             Theme::Purple, Theme::Red, Theme::Yellow, Theme::Blue,
                             Theme::Purple, Theme::Red, Theme::Home2};
    for (int i = 0; i < cells; ++i) {
        cairo_rectangle(cr, pathX + i * cell + 0.75, pathY - 0.25, cell - 1.5, cell + 0.5);
        SetColour(cr, order[i]);
        cairo_fill(cr);
    }
    DrawPiece(cr, 1, 3, pathX + 2.5 * cell, pathY + cell / 2, 0.5);
    DrawPiece(cr, 2, 9, pathX + 8.5 * cell, pathY + cell / 2, 0.5);

    // The name, each letter in one colour of the board, outlined so it holds on any ground.
    UseFont(cr, fonts, 58);
    const char* letters[] = {"D", "r", "e", "l", "k"};
    const TColour colours[] = {Theme::Red, Theme::Blue, Theme::Yellow, Theme::Purple, Theme::Teal};
    double total = 0;
    const double tracking = -1.0;
    for (const char* l : letters) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, l, &e);
        total += e.x_advance + tracking;
    }
    total -= tracking;
    const TTextBox first = Measure(cr, "D");
    double x = (TitleWidth - total) / 2 - first.XBearing / 2;
    const double baseline = 47;
    for (int pass = 0; pass < 3; ++pass) {
        double pen = x;
        for (int i = 0; i < 5; ++i) {
            cairo_new_path(cr);
            cairo_move_to(cr, pen + (pass == 0 ? 1.5 : 0), baseline + (pass == 0 ? 2.5 : 0));
            cairo_text_path(cr, letters[i]);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            if (pass == 0) {
                // Soft shadow on the background.
                SetColour(cr, Mix(Theme::Background, Theme::Outline, 0.35));
                cairo_set_line_width(cr, 5);
                cairo_stroke_preserve(cr);
                cairo_fill(cr);
            } else if (pass == 1) {
                SetColour(cr, Theme::Outline);
                cairo_set_line_width(cr, 5);
                cairo_stroke(cr);
            } else {
                const TColour c = colours[i];
                cairo_pattern_t* p =
                    VerticalGradient(baseline - 42, baseline, Lighter(c, 0.35), Darker(c, 0.12));
                cairo_set_source(cr, p);
                cairo_fill_preserve(cr);
                cairo_pattern_destroy(p);
                // A thin light rim inside the outline gives the letters some body.
                SetColour(cr, {1, 1, 1}, 0.55);
                cairo_set_line_width(cr, 1.2);
                cairo_stroke(cr);
            }
            cairo_text_extents_t e;
            cairo_text_extents(cr, letters[i], &e);
            pen += e.x_advance + tracking;
        }
    }
    return art;
}
