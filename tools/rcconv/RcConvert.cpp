// rcconv's reading of a resource script and writing of the C++ data; see RcConvert.h.
#include "RcConvert.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The platform's own declarations: the Win32 names' values are written there once.
#include "windows.h"

namespace rcconv {

namespace {

[[noreturn]] void Fail(const Location& where, const std::string& message) {
    throw Error(where.file + ":" + std::to_string(where.line) + ": error: " + message);
}

// ---------------------------------------------------------------- the Win32 names

// A table of names, laid out by hand.
// clang-format off
// A name a script may use, with its value from the platform's windows.h.
#define WIN32_NAME(name) {#name, static_cast<uint32_t>(name)}
// Resource types are pointers in C (MAKEINTRESOURCE) and plain numbers in a script.
#define RESOURCE_TYPE(name) {#name, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name))}

// The style, language and resource-type names a script may use. Their values are written
// once, in platform/include/windows.h.
const std::map<std::string, uint32_t>& BuiltinNames() {
    static const std::map<std::string, uint32_t> names = {
        WIN32_NAME(WS_OVERLAPPED), WIN32_NAME(WS_POPUP), WIN32_NAME(WS_CHILD),
        WIN32_NAME(WS_MINIMIZE), WIN32_NAME(WS_VISIBLE), WIN32_NAME(WS_DISABLED),
        WIN32_NAME(WS_CLIPSIBLINGS), WIN32_NAME(WS_CLIPCHILDREN), WIN32_NAME(WS_MAXIMIZE),
        WIN32_NAME(WS_CAPTION), WIN32_NAME(WS_BORDER), WIN32_NAME(WS_DLGFRAME),
        WIN32_NAME(WS_VSCROLL), WIN32_NAME(WS_HSCROLL), WIN32_NAME(WS_SYSMENU),
        WIN32_NAME(WS_THICKFRAME), WIN32_NAME(WS_GROUP), WIN32_NAME(WS_TABSTOP),
        WIN32_NAME(WS_MINIMIZEBOX), WIN32_NAME(WS_MAXIMIZEBOX),
        WIN32_NAME(WS_EX_DLGMODALFRAME), WIN32_NAME(WS_EX_TOPMOST), WIN32_NAME(WS_EX_TOOLWINDOW),
        WIN32_NAME(WS_EX_WINDOWEDGE), WIN32_NAME(WS_EX_CLIENTEDGE), WIN32_NAME(WS_EX_CONTEXTHELP),
        WIN32_NAME(WS_EX_STATICEDGE), WIN32_NAME(WS_EX_APPWINDOW),
        WIN32_NAME(DS_ABSALIGN), WIN32_NAME(DS_SYSMODAL), WIN32_NAME(DS_LOCALEDIT),
        WIN32_NAME(DS_SETFONT), WIN32_NAME(DS_MODALFRAME), WIN32_NAME(DS_NOIDLEMSG),
        WIN32_NAME(DS_SETFOREGROUND), WIN32_NAME(DS_3DLOOK), WIN32_NAME(DS_FIXEDSYS),
        WIN32_NAME(DS_NOFAILCREATE), WIN32_NAME(DS_CONTROL), WIN32_NAME(DS_CENTER),
        WIN32_NAME(DS_CENTERMOUSE), WIN32_NAME(DS_CONTEXTHELP), WIN32_NAME(DS_SHELLFONT),
        WIN32_NAME(BS_PUSHBUTTON), WIN32_NAME(BS_DEFPUSHBUTTON), WIN32_NAME(BS_CHECKBOX),
        WIN32_NAME(BS_AUTOCHECKBOX), WIN32_NAME(BS_RADIOBUTTON), WIN32_NAME(BS_3STATE),
        WIN32_NAME(BS_AUTO3STATE), WIN32_NAME(BS_GROUPBOX), WIN32_NAME(BS_AUTORADIOBUTTON),
        WIN32_NAME(BS_OWNERDRAW), WIN32_NAME(BS_LEFTTEXT), WIN32_NAME(BS_LEFT),
        WIN32_NAME(BS_RIGHT), WIN32_NAME(BS_CENTER), WIN32_NAME(BS_TOP),
        WIN32_NAME(BS_BOTTOM), WIN32_NAME(BS_VCENTER), WIN32_NAME(BS_PUSHLIKE),
        WIN32_NAME(BS_MULTILINE), WIN32_NAME(BS_NOTIFY), WIN32_NAME(BS_FLAT),
        WIN32_NAME(SS_LEFT), WIN32_NAME(SS_CENTER), WIN32_NAME(SS_RIGHT),
        WIN32_NAME(SS_SIMPLE), WIN32_NAME(SS_LEFTNOWORDWRAP), WIN32_NAME(SS_NOPREFIX),
        WIN32_NAME(SS_NOTIFY), WIN32_NAME(SS_CENTERIMAGE), WIN32_NAME(SS_SUNKEN),
        WIN32_NAME(ES_LEFT), WIN32_NAME(ES_CENTER), WIN32_NAME(ES_RIGHT),
        WIN32_NAME(ES_MULTILINE), WIN32_NAME(ES_UPPERCASE), WIN32_NAME(ES_LOWERCASE),
        WIN32_NAME(ES_PASSWORD), WIN32_NAME(ES_AUTOVSCROLL), WIN32_NAME(ES_AUTOHSCROLL),
        WIN32_NAME(ES_NOHIDESEL), WIN32_NAME(ES_READONLY), WIN32_NAME(ES_WANTRETURN),
        WIN32_NAME(ES_NUMBER),
        WIN32_NAME(CBS_SIMPLE), WIN32_NAME(CBS_DROPDOWN), WIN32_NAME(CBS_DROPDOWNLIST),
        WIN32_NAME(CBS_AUTOHSCROLL), WIN32_NAME(CBS_OEMCONVERT), WIN32_NAME(CBS_SORT),
        WIN32_NAME(CBS_HASSTRINGS), WIN32_NAME(CBS_NOINTEGRALHEIGHT),
        WIN32_NAME(CBS_DISABLENOSCROLL),
        WIN32_NAME(LANG_NEUTRAL), WIN32_NAME(LANG_ENGLISH), WIN32_NAME(LANG_JAPANESE),
        WIN32_NAME(SUBLANG_NEUTRAL), WIN32_NAME(SUBLANG_DEFAULT), WIN32_NAME(SUBLANG_SYS_DEFAULT),
        WIN32_NAME(SUBLANG_ENGLISH_US),
        RESOURCE_TYPE(RT_MANIFEST),
    };
    return names;
}

#undef WIN32_NAME
#undef RESOURCE_TYPE
// clang-format on

// ---------------------------------------------------------------- reading the script

struct Token {
    enum Kind { Identifier, Number, String, Punctuation, End } kind = End;
    std::string text;   // identifier, punctuation, or the decoded string
    int64_t value = 0;  // numbers
    Location where;
};

std::string ReadFile(const std::string& path, const Location& from) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(from, "cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class Lexer {
public:
    // Tokenizes a whole file, following its preprocessor lines.
    void readFile(const std::string& path, const Location& from) {
        if (++depth_ > 16) Fail(from, "#include nested too deeply");
        std::string text = ReadFile(path, from);
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        std::istringstream lines(text);
        std::string line;
        Location where{path, 0};
        std::vector<bool> skipping;  // one entry per open #if*, true where it is false
        bool inComment = false;
        while (std::getline(lines, line)) {
            ++where.line;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line = stripComments(line, inComment, where);
            size_t first = line.find_first_not_of(" \t");
            bool active = skipping.empty() || !skipping.back();
            if (first != std::string::npos && line[first] == '#') {
                directive(line.substr(first + 1), where, skipping, active);
                continue;
            }
            if (active) tokenizeLine(line, where);
        }
        if (!skipping.empty()) Fail(where, "#if without #endif");
        --depth_;
    }

    std::vector<Token>& tokens() { return tokens_; }
    const std::map<std::string, std::string>& macros() const { return macros_; }

    // Tokens of a macro's replacement text.
    std::vector<Token> tokenizeText(const std::string& text, const Location& where) {
        std::vector<Token> saved;
        saved.swap(tokens_);
        tokenizeLine(text, where);
        saved.swap(tokens_);
        return saved;
    }

private:
    static std::string stripComments(const std::string& line, bool& inComment, const Location& where) {
        std::string out;
        bool inString = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (inComment) {
                if (line.compare(i, 2, "*/") == 0) {
                    inComment = false;
                    ++i;
                    out += ' ';
                }
                continue;
            }
            if (inString && line[i] == '\\' && i + 1 < line.size()) {
                out += line[i];
                out += line[++i];
                continue;
            }
            if (line[i] == '"') inString = !inString;
            if (!inString && line.compare(i, 2, "//") == 0) break;
            if (!inString && line.compare(i, 2, "/*") == 0) {
                inComment = true;
                ++i;
                continue;
            }
            out += line[i];
        }
        if (inString) Fail(where, "string not closed on its line");
        return out;
    }

    void directive(const std::string& body, const Location& where, std::vector<bool>& skipping, bool active) {
        std::istringstream in(body);
        std::string word;
        in >> word;
        std::string rest;
        std::getline(in, rest);
        size_t b = rest.find_first_not_of(" \t");
        rest = b == std::string::npos ? std::string() : rest.substr(b);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();

        if (word == "ifdef" || word == "ifndef") {
            bool defined = macros_.count(rest) || BuiltinNames().count(rest);
            skipping.push_back(!active || (word == "ifdef" ? !defined : defined));
        } else if (word == "else") {
            if (skipping.empty()) Fail(where, "#else without #if");
            bool outerActive = skipping.size() < 2 || !skipping[skipping.size() - 2];
            skipping.back() = !outerActive || !skipping.back();
        } else if (word == "endif") {
            if (skipping.empty()) Fail(where, "#endif without #if");
            skipping.pop_back();
        } else if (!active) {
            return;  // other directives inside a false #if* are not looked at
        } else if (word == "include") {
            if (rest.size() > 2 && rest.front() == '<' && rest.back() == '>') return;
            if (rest.size() < 3 || rest.front() != '"' || rest.back() != '"')
                Fail(where, "#include needs \"file\" or <file>");
            readFile(DirectoryOf(where.file) + rest.substr(1, rest.size() - 2), where);
        } else if (word == "define") {
            std::istringstream def(rest);
            std::string name;
            def >> name;
            if (name.empty() || name.find('(') != std::string::npos)
                Fail(where, "only #define NAME value is understood");
            std::string value;
            std::getline(def, value);
            macros_[name] = value;
        } else if (word == "undef") {
            macros_.erase(rest);
        } else if (word == "pragma") {
            std::string compact;
            for (char c : rest)
                if (c != ' ' && c != '\t') compact += c;
            if (compact == "once") return;
            if (compact == "code_page(65001)") return;
            if (compact.compare(0, 10, "code_page(") == 0)
                Fail(where, "the script must be UTF-8: #pragma code_page(65001)");
            Fail(where, "unknown #pragma " + rest);
        } else {
            Fail(where, "unknown preprocessor directive #" + word);
        }
    }

    static bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

    void tokenizeLine(const std::string& line, const Location& where) {
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (IsIdentifierStart(c)) {
                size_t start = i;
                while (i < line.size() && IsIdentifierChar(line[i])) ++i;
                tokens_.push_back({Token::Identifier, line.substr(start, i - start), 0, where});
            } else if (c >= '0' && c <= '9') {
                size_t start = i;
                while (i < line.size() && IsIdentifierChar(line[i])) ++i;
                std::string digits = line.substr(start, i - start);
                while (!digits.empty() &&
                       (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'u'))
                    digits.pop_back();
                size_t used = 0;
                int64_t value = 0;
                try {
                    value = static_cast<int64_t>(std::stoull(digits, &used, 0));
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used != digits.size() || digits.empty()) Fail(where, "bad number " + line.substr(start, i - start));
                tokens_.push_back({Token::Number, digits, value, where});
            } else if (c == '"') {
                tokens_.push_back({Token::String, readString(line, i, where), 0, where});
            } else if (std::string(",|(){}~+-").find(c) != std::string::npos) {
                tokens_.push_back({Token::Punctuation, std::string(1, c), 0, where});
                ++i;
            } else {
                Fail(where, std::string("unexpected character '") + c + "'");
            }
        }
    }

    // A quoted string: "" stands for one quote; \n \r \t \" \\ as in C.
    static std::string readString(const std::string& line, size_t& i, const Location& where) {
        std::string out;
        ++i;
        for (;;) {
            if (i >= line.size()) Fail(where, "string not closed on its line");
            char c = line[i++];
            if (c == '"') {
                if (i < line.size() && line[i] == '"') {
                    out += '"';
                    ++i;
                    continue;
                }
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= line.size()) Fail(where, "string not closed on its line");
            char e = line[i++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            default: Fail(where, std::string("unknown escape \\") + e + " in a string");
            }
        }
    }

    std::vector<Token> tokens_;
    std::map<std::string, std::string> macros_;
    int depth_ = 0;
};

class Parser {
public:
    explicit Parser(Lexer& lexer) : lexer_(lexer), tokens_(lexer.tokens()) {
        Token end;
        end.where = tokens_.empty() ? Location{} : tokens_.back().where;
        tokens_.push_back(end);
    }

    std::vector<Dialog> parse() {
        while (peek().kind != Token::End) {
            if (isWord("LANGUAGE")) {
                next();
                language_ = parseLanguage();
                continue;
            }
            Token name = next();
            if (name.kind != Token::Identifier && name.kind != Token::Number)
                Fail(name.where, "expected a resource name, found '" + name.text + "'");
            Token type = next();
            if (isWord(type, "DIALOG") || isWord(type, "DIALOGEX")) {
                dialogs_.push_back(parseDialog(name, isWord(type, "DIALOGEX")));
            } else if (isWord(type, "ICON") || isWord(type, "RT_MANIFEST") ||
                       (type.kind == Token::Number &&
                        type.value == static_cast<int64_t>(reinterpret_cast<uintptr_t>(RT_MANIFEST)))) {
                expect(Token::String, "a file name");  // the file goes to windres only
            } else {
                Fail(type.where, "unsupported resource type '" + type.text + "'");
            }
        }
        std::set<std::string> names;
        for (const Dialog& d : dialogs_) {
            std::string key = d.name.empty() ? "#" + std::to_string(d.numericName) : d.name;
            if (!names.insert(key).second) Fail(d.where, "dialog " + key + " defined twice");
        }
        return dialogs_;
    }

private:
    const Token& peek() const { return tokens_[pos_]; }
    Token next() {
        Token t = tokens_[pos_];
        if (t.kind != Token::End) ++pos_;
        return t;
    }
    static bool isWord(const Token& t, const char* word) { return t.kind == Token::Identifier && t.text == word; }
    bool isWord(const char* word) const { return isWord(peek(), word); }
    bool isPunctuation(const char* p) const { return peek().kind == Token::Punctuation && peek().text == p; }
    Token expect(Token::Kind kind, const std::string& what) {
        if (peek().kind != kind) Fail(peek().where, "expected " + what + found());
        return next();
    }
    void expectComma() {
        if (!isPunctuation(",")) Fail(peek().where, "expected ','" + found());
        next();
    }
    std::string found() const {
        return peek().kind == Token::End ? ", found the end of the file" : ", found '" + peek().text + "'";
    }

    // Integer expressions: | + - and unary ~ - over numbers, names and parentheses.
    int64_t parseValue() {
        int64_t value = parseUnary();
        while (isPunctuation("|") || isPunctuation("+") || isPunctuation("-")) {
            char op = next().text[0];
            int64_t rhs = parseUnary();
            value = op == '|' ? (value | rhs) : op == '+' ? value + rhs : value - rhs;
        }
        return value;
    }
    int64_t parseUnary() {
        if (isPunctuation("~")) return (next(), ~parseUnary());
        if (isPunctuation("-")) return (next(), -parseUnary());
        if (isPunctuation("(")) {
            next();
            int64_t value = parseValue();
            if (!isPunctuation(")")) Fail(peek().where, "expected ')'" + found());
            next();
            return value;
        }
        Token t = next();
        if (t.kind == Token::Number) return t.value;
        if (t.kind == Token::Identifier) return nameValue(t);
        Fail(t.where, "expected a number or a name, found '" + t.text + "'");
    }
    int64_t nameValue(const Token& name) {
        auto macro = lexer_.macros().find(name.text);
        if (macro != lexer_.macros().end()) {
            if (!expanding_.insert(name.text).second) Fail(name.where, name.text + " is defined in terms of itself");
            std::vector<Token> body = lexer_.tokenizeText(macro->second, name.where);
            Parser sub(lexer_, body);
            sub.expanding_ = expanding_;
            int64_t value = sub.parseValue();
            if (sub.peek().kind != Token::End) Fail(name.where, name.text + " is not a number: " + macro->second);
            expanding_.erase(name.text);
            return value;
        }
        auto builtin = BuiltinNames().find(name.text);
        if (builtin != BuiltinNames().end()) return builtin->second;
        Fail(name.where, "unknown name " + name.text);
    }
    Parser(Lexer& lexer, std::vector<Token>& tokens) : lexer_(lexer), tokens_(tokens) {
        Token end;
        end.where = tokens_.empty() ? Location{} : tokens_.back().where;
        tokens_.push_back(end);
    }

    // A style: the statement's defaults, then each term ORed in or, after NOT, taken out.
    uint32_t parseStyle(uint32_t defaults) {
        uint32_t style = defaults;
        for (;;) {
            if (isWord("NOT")) {
                next();
                style &= ~static_cast<uint32_t>(parseUnary());
            } else {
                style |= static_cast<uint32_t>(parseUnary());
            }
            if (!isPunctuation("|")) return style;
            next();
        }
    }

    uint16_t parseLanguage() {
        int64_t primary = parseValue();
        expectComma();
        int64_t sub = parseValue();
        return static_cast<uint16_t>((sub << 10) | primary);
    }

    int parseInt() { return static_cast<int>(parseValue()); }

    Dialog parseDialog(const Token& name, bool extended) {
        Dialog d;
        d.where = name.where;
        d.extended = extended;
        d.language = language_;
        if (name.kind == Token::Number || lexer_.macros().count(name.text)) {
            Token copy = name;
            d.numericName =
                    name.kind == Token::Number ? static_cast<int>(name.value) : static_cast<int>(nameValue(copy));
        } else {
            for (char c : name.text) d.name += static_cast<char>(std::toupper(c));
        }
        d.x = parseInt(), expectComma();
        d.y = parseInt(), expectComma();
        d.cx = parseInt(), expectComma();
        d.cy = parseInt();
        if (extended && isPunctuation(",")) next(), parseValue();  // help id

        const uint32_t defaultStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
        d.style = defaultStyle;
        while (!isWord("BEGIN") && !isPunctuation("{")) {
            Token option = next();
            if (isWord(option, "STYLE")) {
                d.style = parseStyle(0);
            } else if (isWord(option, "EXSTYLE")) {
                d.exStyle = parseStyle(0);
            } else if (isWord(option, "CAPTION")) {
                d.caption = expect(Token::String, "the caption text").text;
            } else if (isWord(option, "FONT")) {
                d.fontPointSize = parseInt();
                expectComma();
                d.fontFace = expect(Token::String, "the font's face name").text;
                if (isPunctuation(",")) {
                    if (!extended) Fail(option.where, "FONT weight, italic and charset need DIALOGEX");
                    next(), d.fontWeight = parseInt();
                    if (isPunctuation(",")) next(), d.fontItalic = parseInt() != 0;
                    if (isPunctuation(",")) next(), d.fontCharSet = parseInt();
                }
            } else if (isWord(option, "LANGUAGE")) {
                d.language = parseLanguage();
            } else if (option.kind == Token::End) {
                Fail(option.where, "dialog without BEGIN");
            } else {
                Fail(option.where, "unsupported dialog statement '" + option.text + "'");
            }
        }
        if (!d.caption.empty()) d.style |= WS_CAPTION;
        if (!d.fontFace.empty()) d.style |= DS_SETFONT;
        next();  // BEGIN or {
        while (!isWord("END") && !isPunctuation("}")) {
            if (peek().kind == Token::End) Fail(peek().where, "dialog without END");
            d.controls.push_back(parseControl());
        }
        next();
        return d;
    }

    // A control statement's styles: those it has without a style argument, and those a
    // given style is added to (statics lose WS_GROUP and combo boxes WS_TABSTOP then, as
    // windres compiles them, so both builds get the same dialogs).
    struct ControlKind {
        const char* keyword;
        const char* className;
        uint32_t defaultStyle;
        uint32_t baseStyle;
        bool hasText;
    };

    Control parseControl() {
        static const ControlKind kinds[] = {
                {"PUSHBUTTON", "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, WS_TABSTOP | BS_PUSHBUTTON, true},
                {"DEFPUSHBUTTON", "BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, WS_TABSTOP | BS_DEFPUSHBUTTON, true},
                {"AUTOCHECKBOX", "BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, WS_TABSTOP | BS_AUTOCHECKBOX, true},
                {"LTEXT", "STATIC", WS_GROUP | SS_LEFT, SS_LEFT, true},
                {"CTEXT", "STATIC", WS_GROUP | SS_CENTER, SS_CENTER, true},
                {"RTEXT", "STATIC", WS_GROUP | SS_RIGHT, SS_RIGHT, true},
                {"EDITTEXT", "EDIT", WS_TABSTOP | WS_BORDER | ES_LEFT, WS_TABSTOP | WS_BORDER | ES_LEFT, false},
                {"COMBOBOX", "COMBOBOX", WS_TABSTOP | CBS_SIMPLE, CBS_SIMPLE, false},
        };
        const uint32_t childVisible = WS_CHILD | WS_VISIBLE;
        Token keyword = next();
        Control c;
        if (isWord(keyword, "CONTROL")) {
            c.text = expect(Token::String, "the control's text").text;
            expectComma();
            c.id = parseInt();
            expectComma();
            c.className = parseClassName();
            expectComma();
            c.style = parseStyle(childVisible);
            expectComma();
            parsePosition(c);
            if (isPunctuation(",")) next(), c.exStyle = parseStyle(0);
            return c;
        }
        for (const ControlKind& kind : kinds) {
            if (!isWord(keyword, kind.keyword)) continue;
            c.className = kind.className;
            if (kind.hasText) {
                c.text = expect(Token::String, "the control's text").text;
                expectComma();
            }
            c.id = parseInt();
            expectComma();
            parsePosition(c);
            c.style = childVisible | kind.defaultStyle;
            if (isPunctuation(",")) {
                next();
                c.style = parseStyle(childVisible | kind.baseStyle);
                if (isPunctuation(",")) next(), c.exStyle = parseStyle(0);
            }
            return c;
        }
        Fail(keyword.where, "unsupported control statement '" + keyword.text + "'");
    }

    void parsePosition(Control& c) {
        c.x = parseInt(), expectComma();
        c.y = parseInt(), expectComma();
        c.cx = parseInt(), expectComma();
        c.cy = parseInt();
    }

    // The platform builds buttons, statics, edits and combo boxes.
    std::string parseClassName() {
        Token t = next();
        if (t.kind != Token::String && t.kind != Token::Identifier)
            Fail(t.where, "expected a control class, found '" + t.text + "'");
        std::string upper;
        for (char c : t.text) upper += static_cast<char>(std::toupper(c));
        if (upper != "BUTTON" && upper != "STATIC" && upper != "EDIT" && upper != "COMBOBOX")
            Fail(t.where, "unsupported control class '" + t.text + "'");
        return upper;
    }

    Lexer& lexer_;
    std::vector<Token>& tokens_;
    size_t pos_ = 0;
    uint16_t language_ = 0;
    std::vector<Dialog> dialogs_;
    std::set<std::string> expanding_;
};

}  // namespace

std::vector<Dialog> ParseScript(const std::string& path) {
    Lexer lexer;
    lexer.readFile(path, Location{path, 0});
    Parser parser(lexer);
    return parser.parse();
}

// ---------------------------------------------------------------- writing C++

std::string CString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    return out + "\"";
}

namespace {

// The text in a line comment, for the reader of the generated file. The quotes keep a
// trailing backslash from joining the next line to the comment.
std::string CommentText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

std::string WriteCpp(const std::vector<Dialog>& dialogs, const std::string& source) {
    std::ostringstream out;
    out << "// Generated by rcconv from " << source << ". Do not edit.\n"
        << "#include \"DialogTemplates.h\"\n\nnamespace platform {\nnamespace {\n\n";
    for (size_t i = 0; i < dialogs.size(); ++i) {
        const Dialog& d = dialogs[i];
        if (d.controls.empty()) continue;
        out << "const DialogItemTemplate kItems" << i << "[] = {\n";
        for (const Control& c : d.controls) {
            if (!c.text.empty()) out << "    // " << CommentText(c.text) << "\n";
            out << "    {" << CString(c.className) << ", " << CString(c.text) << ", " << c.id << ", " << Hex(c.style)
                << ", " << Hex(c.exStyle) << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << "},\n";
        }
        out << "};\n\n";
    }
    out << "}  // namespace\n\nconst DialogTemplate kDialogTemplates[] = {\n";
    for (size_t i = 0; i < dialogs.size(); ++i) {
        const Dialog& d = dialogs[i];
        out << "    // " << (d.name.empty() ? std::to_string(d.numericName) : d.name) << ": " << CommentText(d.caption)
            << "\n"
            << "    {" << (d.name.empty() ? std::string("nullptr") : CString(d.name)) << ", " << d.numericName << ", "
            << (d.extended ? "true" : "false") << ", " << d.language << ", " << Hex(d.style) << ", " << Hex(d.exStyle)
            << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ",\n     " << CString(d.caption) << ", "
            << CString(d.fontFace) << ", " << d.fontPointSize << ", " << d.fontWeight << ", "
            << (d.fontItalic ? "true" : "false") << ", " << d.fontCharSet << ", "
            << (d.controls.empty() ? std::string("nullptr") : "kItems" + std::to_string(i)) << ", " << d.controls.size()
            << "},\n";
    }
    if (dialogs.empty()) out << "    {},\n";
    out << "};\n\nconst int kDialogTemplateCount = " << dialogs.size() << ";\n\n}  // namespace platform\n";
    return out.str();
}

}  // namespace rcconv
