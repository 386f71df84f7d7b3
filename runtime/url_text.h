#pragma once
// Texts placed in a web address.
#include <string>

namespace vel {

// Every byte other than A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%" and two upper-case hex
// digits. The bytes are taken as they are (code page texts stay in their code page), so a
// value can hold "&", "#", "=", blanks or GB bytes without changing the address's shape.
std::string PercentEncode(const std::string& bytes);

}  // namespace vel
