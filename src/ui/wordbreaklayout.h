#pragma once

// A text label whose words wrap at their ends, and where a word alone is wider than the
// label's line (a long file name or path without a blank), that word breaks anywhere within
// the line. The break is the layout's: the label's text, its selection, what is copied
// from it and what the accessibility interface reads stay the text as it was given.
//
// The toolkit's label lays a word wider than its line out whole, past its right edge, and
// offers no way to choose its wrap mode (it sets it anew whenever it lays out). The label's
// own text document gets a layout of ours instead, which lays every paragraph out as the
// label asks but breaks a word that does not fit.

class QLabel;

namespace marlow2 {

// From now on label lays its text out so; it makes the label selectable by the mouse, so
// that it lays its text out in a document of its own. A wrapping label keeps every line
// within its width; one that does not wrap is laid out as before.
void breakWordsWiderThanLine(QLabel *label);

} // namespace marlow2
