// The score as both windows show it: digits grouped by four from the right
// with commas ("6400,0000,0000"), a separator every ten thousand.
#pragma once

#include <QString>

// With cut, a fraction is dropped first.
QString GroupDigits(double value, bool cut);
