// System error texts for messages that are otherwise German: the system's own
// text when it speaks the user's language, else nothing, so that a German
// sentence never ends in an English one.
#pragma once

#include <string>

// The text of errno value error in the language of the current locale's
// messages, or "" when the system has no translation of it (the text equals
// the untranslated one) or it would not be valid UTF-8.
std::string SystemErrorText(int error);

// "sentence: <system text>", or the sentence with a full stop when the system
// has no text in the user's language.
std::string WithReason(const std::string& sentence, int error);
