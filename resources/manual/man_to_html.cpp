// man_to_html <page.1.in> <out.html>: turns the program's manual page into the
// HTML of the manual the program shows itself, so both read the same text.
// It knows the requests and escapes the page uses, and stops the build on any
// other: a new one must be taught here rather than vanish from the manual.
// A comment line ".\" anchor: <name>" puts an anchor before the next heading;
// the program opens the manual there for its windows and dialogs.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The only exception the converter throws; main catches it, prints it after the input file name
// and returns 1.
struct TError {
    std::string Text;
};

// Input line number, raised by Convert before each line is handled. Errors from Finish, raised
// after the last line, carry the number of that last line.
int gLine = 0;

// Throwing instead of exiting lets main skip writing the output, so a failed build leaves the old
// HTML file untouched.
[[noreturn]] void Fail(const std::string& text) {
    throw TError{"line " + std::to_string(gLine) + ": " + text};
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Names after \( mapped to their UTF-8 text. Any other name stops the build in Inline.
const std::map<std::string, std::string> kSpecialChars = {
    {"Bq", "„"}, {"lq", "“"}, {"rq", "”"}, {"aq", "'"}, {"dq", "\""}, {"em", "—"}, {"en", "–"},
    {"->", "→"}, {"<-", "←"}, {"co", "©"}, {"bu", "•"}, {"mu", "×"},  {"hy", "-"},
};

// Inline text with its escapes, as HTML. The font escapes (\fB, \fI, \fR, \fP)
// never leave an element open past the end of the text.
std::string Inline(const std::string& text) {
    // Plain text waits in pending until a font change, so Escape only ever sees text and never the
    // tags that setFont inserts.
    std::string out, pending;
    // \fP goes back one level only: \fB\fI\fP ends in bold, and a second \fP then returns to
    // italic, because each change stores the font it replaced.
    char font = 'R', previous = 'R';
    auto flush = [&] {
        out += Escape(pending);
        pending.clear();
    };
    auto setFont = [&](char next) {
        flush();
        if (font == 'B')
            out += "</b>";
        else if (font == 'I')
            out += "</i>";
        previous = font;
        font = next;
        if (font == 'B')
            out += "<b>";
        else if (font == 'I')
            out += "<i>";
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            pending += text[i];
            continue;
        }
        // The pre-increment moves i onto the escape letter; a backslash as the last character has
        // no letter to read.
        if (++i >= text.size())
            Fail("backslash at the end of a line");
        const char c = text[i];
        switch (c) {
        case '-':
            pending += '-';
            break;
        case 'e':
        case '\\':
            pending += '\\';
            break;
        // \& is a zero-width marker and yields no output.
        case '&':
            break;
        case ' ':
            pending += "\u00a0";
            break;
        case '(': {
            // The two name characters sit at i+1 and i+2. For "\(em", which has size 4, i is 1
            // here and i+2 is 3, so it is accepted.
            if (i + 2 >= text.size())
                Fail("cut special character");
            const std::string name = text.substr(i + 1, 2);
            const auto found = kSpecialChars.find(name);
            if (found == kSpecialChars.end())
                Fail("unknown special character \\(" + name);
            pending += found->second;
            // Skips the name; the loop's ++i then steps past its second character.
            i += 2;
            break;
        }
        case 'f': {
            if (i + 1 >= text.size())
                Fail("cut font escape");
            const char f = text[++i];
            if (f == 'B' || f == 'I' || f == 'R')
                setFont(f);
            else if (f == 'P')
                setFont(previous);
            else
                Fail(std::string("unknown font \\f") + f);
            break;
        }
        default:
            Fail(std::string("unknown escape \\") + c);
        }
    }
    // Each line and each request argument is converted on its own. Ending in roman here means a
    // \fB on one line does not carry over to the next.
    setFont('R');
    flush();
    return out;
}

// The arguments of a request, with double quotes grouping words.
std::vector<std::string> Arguments(const std::string& rest) {
    // Runs of spaces separate arguments. A quote with no closing quote takes the rest of the line,
    // and "" yields an empty argument.
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ')
            ++i;
        if (i >= rest.size())
            break;
        std::string arg;
        if (rest[i] == '"') {
            ++i;
            while (i < rest.size() && rest[i] != '"')
                arg += rest[i++];
            // Steps over the closing quote. Without one, i ends one past the end, which still
            // stops the outer loop.
            ++i;
        } else {
            while (i < rest.size() && rest[i] != ' ')
                arg += rest[i++];
        }
        args.push_back(arg);
    }
    return args;
}

// .B, .I and the alternating forms (.BR, .IR, .RI, ...) as HTML.
std::string FontRequest(const std::string& name, const std::vector<std::string>& args) {
    auto wrap = [](char font, const std::string& text) {
        const std::string html = Inline(text);
        if (font == 'B')
            return "<b>" + html + "</b>";
        if (font == 'I')
            return "<i>" + html + "</i>";
        return html;
    };
    // .B and .I rejoin all arguments with single spaces into one element. With no arguments the
    // result is an empty <b></b> or <i></i>.
    if (name.size() == 1) {
        std::string joined;
        for (const std::string& arg : args)
            joined += (joined.empty() ? "" : " ") + arg;
        return wrap(name[0], joined);
    }
    std::string out;
    // Fonts alternate by argument position with no space between the parts. For ".BR foo (1)",
    // "foo" takes 'B' and "(1)" takes 'R', giving "<b>foo</b>(1)".
    for (std::size_t i = 0; i < args.size(); ++i)
        out += wrap(name[i % 2], args[i]);
    return out;
}

// Only level-2 headings without an explicit anchor use this. They are numbered in order among
// themselves, because FSections only counts those.
std::string Slug(int number) {
    return "abschnitt-" + std::to_string(number);
}

// Collects the body HTML and the contents list while Convert feeds it requests in page order.
// FOpen, FInList, FInItem and FExpectTag form a small state machine that decides whether text
// opens a paragraph, a term or a description. Finish must come last, because it closes whatever is
// still open.
class TWriter {
public:
    // Text of a line: a tag after .TP, else running text.
    void Text(const std::string& html) {
        // Inside .EX/.EE each line passes through verbatim, with no paragraph or list handling.
        if (FPre) {
            FBody += html + "\n";
            return;
        }
        // The first text after .TP or .TQ is the term. Clearing FInItem makes the next text open a
        // fresh <dd>.
        if (FExpectTag) {
            OpenList();
            FBody += "<dt>" + html + "</dt>\n";
            FExpectTag = false;
            FInItem = false;
            return;
        }
        if (FInList && !FInItem) {
            FBody += "<dd>";
            FInItem = true;
            FOpen = Block::Item;
        } else if (FOpen == Block::None) {
            FBody += "<p>";
            FOpen = Block::Paragraph;
        }
        FBody += html + "\n";
    }
    // Ends both the open block and any definition list, so .PP after .TP items returns to running
    // text.
    void Paragraph() {
        CloseBlock();
        CloseList();
    }
    void Tag() {
        CloseBlock();
        FExpectTag = true;
    }
    // Unlike Tag, this leaves the block alone, so .TQ stacks a further term onto the same item.
    void AnotherTag() { FExpectTag = true; }
    void Heading(int level, const std::string& title) {
        Paragraph();
        CloseIndents();
        // Clearing it ties the anchor to this heading only.
        std::string anchor = FAnchor;
        FAnchor.clear();
        if (level == 2) {
            // Every level-2 heading gets an anchor and a contents entry. A level-3 heading gets
            // them only when the page named an anchor.
            const std::string name = anchor.empty() ? Slug(++FSections) : anchor;
            FContents.push_back({level, name, title});
            FBody += "<h2><a name=\"" + name + "\"></a>" + title + "</h2>\n";
        } else {
            if (!anchor.empty())
                FContents.push_back({level, anchor, title});
            FBody += "<h3>" + (anchor.empty() ? "" : "<a name=\"" + anchor + "\"></a>") + title + "</h3>\n";
        }
    }
    // The name goes unescaped into name="…" and href="#…", so it is limited to characters that
    // need no escaping.
    void Anchor(const std::string& name) {
        if (!FAnchor.empty())
            Fail("two anchors before one heading");
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                Fail("anchor names take a-z, 0-9 and '-': " + name);
        FAnchor = name;
    }
    void Indent() {
        Paragraph();
        FBody += "<blockquote>\n";
        // Counts open blockquotes; Outdent checks the count, and Heading and Finish close any left
        // open.
        ++FIndents;
    }
    void Outdent() {
        Paragraph();
        if (FIndents == 0)
            Fail(".RE without .RS");
        FBody += "</blockquote>\n";
        --FIndents;
    }
    // Paragraph runs first, so <pre> never sits inside a <p> or a list.
    void Example(bool start) {
        Paragraph();
        FPre = start;
        FBody += start ? "<pre>" : "</pre>\n";
    }
    // Builds the page as title, contents (level-3 entries indented) and then the body. An anchor
    // still pending at the end has no heading to attach to and stops the build.
    std::string Finish(const std::string& title) {
        Paragraph();
        CloseIndents();
        if (!FAnchor.empty())
            Fail("anchor without a heading after it");
        std::string html = "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>\n";
        html += "<h1>" + title + "</h1>\n<p>";
        for (const TEntry& entry : FContents)
            html += std::string(entry.Level == 3 ? "&nbsp;&nbsp;&nbsp;&nbsp;" : "") + "<a href=\"#" +
                    entry.Anchor + "\">" + entry.Title + "</a><br>\n";
        html += "</p>\n" + FBody + "</body></html>\n";
        return html;
    }

private:
    enum class Block { None, Paragraph, Item };
    struct TEntry {
        int Level;
        std::string Anchor, Title;
    };
    void OpenList() {
        if (!FInList) {
            CloseBlock();
            FBody += "<dl>\n";
            FInList = true;
        }
    }
    // Clearing FInItem makes the next text after a term open a new <dd>.
    void CloseBlock() {
        if (FOpen == Block::Paragraph)
            FBody += "</p>\n";
        else if (FOpen == Block::Item)
            FBody += "</dd>\n";
        FOpen = Block::None;
        FInItem = false;
    }
    // Also drops a pending .TP, so a term line never follows a closed list.
    void CloseList() {
        if (FInList)
            FBody += "</dl>\n";
        FInList = false;
        FExpectTag = false;
    }
    void CloseIndents() {
        while (FIndents > 0) {
            FBody += "</blockquote>\n";
            --FIndents;
        }
    }

    std::string FBody, FAnchor;
    std::vector<TEntry> FContents;
    Block FOpen = Block::None;
    bool FInList = false, FInItem = false, FExpectTag = false, FPre = false;
    int FIndents = 0, FSections = 0;
};

std::string Convert(std::istream& in) {
    TWriter writer;
    std::string line, title = "Handbuch";
    const std::string anchorMark = ".\\\" anchor: ";
    while (std::getline(in, line)) {
        ++gLine;
        // This test has to run before the comment skip below, since the anchor mark starts with
        // the comment prefix.
        if (line.rfind(anchorMark, 0) == 0) {
            writer.Anchor(line.substr(anchorMark.size()));
            continue;
        }
        if (line.rfind(".\\\"", 0) == 0 || line.rfind("'\\\"", 0) == 0)
            continue;
        // Lines not starting with '.' are text. The empty check comes first, so line[0] is only
        // read when the line has a character.
        if (line.empty() || line[0] != '.') {
            writer.Text(Inline(line));
            continue;
        }
        // For ".SH NAME", name is "SH" and rest is "NAME". Without a space, the whole line after
        // the dot is the name.
        const std::size_t space = line.find(' ');
        const std::string name = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        const std::vector<std::string> args = Arguments(rest);
        if (name == "TH") {
            if (args.empty())
                Fail(".TH without a name");
            // The page's name in the case a program's name is written.
            std::string page;
            // Only ASCII capitals are lowered; other bytes pass through unchanged.
            for (char c : args[0])
                page += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            title = "Handbuch " + Escape(page);
        } else if (name == "nh" || name == "ad" || name == "hy") {
            // Hyphenation and adjustment mean nothing to a page that reflows.
        } else if (name == "SH" || name == "SS") {
            std::string joined;
            for (const std::string& arg : args)
                joined += (joined.empty() ? "" : " ") + arg;
            // Quoted and unquoted words rejoin with single spaces, so both spellings of a heading
            // give the same title.
            writer.Heading(name == "SH" ? 2 : 3, Inline(joined));
        } else if (name == "PP" || name == "P" || name == "LP") {
            writer.Paragraph();
        } else if (name == "TP") {
            writer.Tag();
        } else if (name == "TQ") {
            writer.AnotherTag();
        } else if (name == "RS") {
            writer.Indent();
        } else if (name == "RE") {
            writer.Outdent();
        } else if (name == "EX") {
            writer.Example(true);
        } else if (name == "EE") {
            writer.Example(false);
        } else if (name == "B" || name == "I" || name == "BR" || name == "RB" || name == "IR" ||
                   name == "RI" || name == "BI" || name == "IB") {
            writer.Text(FontRequest(name, args));
        } else {
            // Stopping here keeps an unknown request from silently dropping text from the manual.
            Fail("unknown request ." + name);
        }
    }
    return writer.Finish(title);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: man_to_html <page.1.in> <out.html>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "man_to_html: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string html;
    try {
        html = Convert(in);
    } catch (const TError& error) {
        std::cerr << argv[1] << ": " << error.Text << "\n";
        return 1;
    }
    // The output is opened only after Convert has succeeded. Binary mode keeps the "\n" line ends
    // unchanged.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << html;
    out.close();
    // close flushes the stream, so checking afterwards also catches a failed final write.
    if (!out) {
        std::cerr << "man_to_html: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
