#pragma once
// Turns free text into a model symbol name: it starts with a letter and
// holds only letters, digits and underscores.

#include <string>
#include <string_view>

namespace dorirav {

// Leading characters up to the first letter are dropped; after that every
// character that is not a letter, digit or "_" becomes "_". Empty when the
// text holds no letter.
std::string MakeIdentifier(std::string_view text);

// True for a non-empty text that MakeIdentifier leaves as it is.
bool IsIdentifier(std::string_view text);

}  // namespace dorirav
