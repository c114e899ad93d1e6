#include "tr_codes.h"

#include <map>

namespace {

bool IsCodeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool HasDigit(std::string_view text) {
    for (char c : text)
        if (IsDigit(c))
            return true;
    return false;
}

// "1." or "12)": a number that counts the codes, not one of them.
bool IsNumbering(std::string_view token) {
    if (token.size() < 2 || (token.back() != '.' && token.back() != ')'))
        return false;
    for (std::size_t i = 0; i + 1 < token.size(); ++i)
        if (!IsDigit(token[i]))
            return false;
    return true;
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        if (at > start)
            tokens.push_back(line.substr(start, at - start));
    }
    return tokens;
}

} // namespace

bool IsRecoveryCodeText(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!IsCodeChar(c))
            return false;
    return true;
}

TCodeBlock ParseCodeBlock(std::string_view text) {
    struct TCandidate {
        std::string_view Code;
        int Line;
    };
    std::vector<TCandidate> candidates;
    std::vector<bool> lineHasText;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::vector<std::string_view> tokens = Tokens(text.substr(start, end - start));
        lineHasText.push_back(!tokens.empty());
        // A line with anything but codes (a colon, an address, a sentence's full
        // stop) is a heading or a hint, whatever else it holds.
        bool onlyCodes = !tokens.empty();
        std::vector<std::string_view> codes;
        for (std::size_t i = 0; i < tokens.size() && onlyCodes; ++i) {
            if (i == 0 && IsNumbering(tokens[i]))
                continue;
            const std::string_view token = tokens[i];
            if (!IsRecoveryCodeText(token) || token.front() == '-' || token.back() == '-')
                onlyCodes = false;
            else
                codes.push_back(token);
        }
        if (onlyCodes)
            for (std::string_view code : codes)
                candidates.push_back({code, lineNumber});
        ++lineNumber;
        if (end == text.size())
            break;
        start = end + 1;
    }

    // The shape most candidates have: their length with dashes. Ties go to the
    // longer one, since headings are made of short words.
    std::map<std::size_t, int> lengths;
    for (const TCandidate& candidate : candidates)
        ++lengths[candidate.Code.size()];
    std::size_t shape = 0;
    int most = 0;
    for (const auto& [length, count] : lengths)
        if (count >= most) {
            most = count;
            shape = length;
        }

    // Codes with a digit in them, when most are so, leave out words of the same
    // length ("Code list" beside "K7Q2 M9XP").
    int withDigit = 0;
    for (const TCandidate& candidate : candidates)
        if (candidate.Code.size() == shape && HasDigit(candidate.Code))
            ++withDigit;
    const bool needDigit = withDigit * 2 > most;

    TCodeBlock block;
    std::vector<bool> lineUsed(lineHasText.size(), false);
    for (const TCandidate& candidate : candidates)
        if (candidate.Code.size() == shape && (!needDigit || HasDigit(candidate.Code))) {
            block.Codes.emplace_back(candidate.Code);
            lineUsed[static_cast<std::size_t>(candidate.Line)] = true;
        }
    for (std::size_t i = 0; i < lineHasText.size(); ++i)
        if (lineHasText[i] && !lineUsed[i])
            ++block.SkippedLines;
    return block;
}
