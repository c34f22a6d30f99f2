// What a run showed, as one line of plain text for people: the lines a batch run writes to
// standard error and its log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace batch {

// Windows-1252 bytes as UTF-8 on one line: line breaks, tabs and other control characters
// become spaces.
std::string PlainLine(std::string_view windows1252);

// A box's text as one line, its message number first: a text that ends in "(INFO n)" or
// "(INFO-n)" becomes "INFO n: " and the text before it, without the blanks at its end.
// ("Make sure ... in Drive A:   (INFO 209)" gives "INFO 209: Make sure ... in Drive A:".)
std::string BoxLine(std::string_view windows1252);

// A box and its answer: "INFO 209: Make sure ... in Drive A: -> OK".
std::string AnsweredBoxLine(std::string_view text, std::string_view answer);

// A window's wait and what was done: "window QXINSTALL -> set 106 ""D:\X"", click 1".
std::string AnsweredWaitLine(std::string_view window, const std::vector<std::string>& actions);

}  // namespace batch
