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

namespace rcconv {

namespace {

[[noreturn]] void Fail(const Location& where, const std::string& message) {
    throw Error(where.file + ":" + std::to_string(where.line) + ": error: " + message);
}

// ---------------------------------------------------------------- the Win32 names

// The style, class and language names a script may use, with their Win32 values.
const std::map<std::string, uint32_t>& BuiltinNames() {
    static const std::map<std::string, uint32_t> names = {
        {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_TOPMOST", 0x00000008},
        {"WS_EX_TOOLWINDOW", 0x00000080}, {"WS_EX_WINDOWEDGE", 0x00000100},
        {"WS_EX_CLIENTEDGE", 0x00000200}, {"WS_EX_CONTEXTHELP", 0x00000400},
        {"WS_EX_STATICEDGE", 0x00020000}, {"WS_EX_APPWINDOW", 0x00040000},
        {"DS_ABSALIGN", 0x0001}, {"DS_SYSMODAL", 0x0002}, {"DS_LOCALEDIT", 0x0020},
        {"DS_SETFONT", 0x0040}, {"DS_MODALFRAME", 0x0080}, {"DS_NOIDLEMSG", 0x0100},
        {"DS_SETFOREGROUND", 0x0200}, {"DS_3DLOOK", 0x0004}, {"DS_FIXEDSYS", 0x0008},
        {"DS_NOFAILCREATE", 0x0010}, {"DS_CONTROL", 0x0400}, {"DS_CENTER", 0x0800},
        {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x0048},
        {"BS_PUSHBUTTON", 0x0000}, {"BS_DEFPUSHBUTTON", 0x0001}, {"BS_CHECKBOX", 0x0002},
        {"BS_AUTOCHECKBOX", 0x0003}, {"BS_RADIOBUTTON", 0x0004}, {"BS_3STATE", 0x0005},
        {"BS_AUTO3STATE", 0x0006}, {"BS_GROUPBOX", 0x0007}, {"BS_AUTORADIOBUTTON", 0x0009},
        {"BS_OWNERDRAW", 0x000B}, {"BS_LEFTTEXT", 0x0020}, {"BS_LEFT", 0x0100},
        {"BS_RIGHT", 0x0200}, {"BS_CENTER", 0x0300}, {"BS_TOP", 0x0400},
        {"BS_BOTTOM", 0x0800}, {"BS_VCENTER", 0x0C00}, {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
        {"SS_LEFT", 0x0000}, {"SS_CENTER", 0x0001}, {"SS_RIGHT", 0x0002},
        {"SS_SIMPLE", 0x000B}, {"SS_LEFTNOWORDWRAP", 0x000C}, {"SS_NOPREFIX", 0x0080},
        {"SS_NOTIFY", 0x0100}, {"SS_CENTERIMAGE", 0x0200}, {"SS_SUNKEN", 0x1000},
        {"ES_LEFT", 0x0000}, {"ES_CENTER", 0x0001}, {"ES_RIGHT", 0x0002},
        {"ES_MULTILINE", 0x0004}, {"ES_UPPERCASE", 0x0008}, {"ES_LOWERCASE", 0x0010},
        {"ES_PASSWORD", 0x0020}, {"ES_AUTOVSCROLL", 0x0040}, {"ES_AUTOHSCROLL", 0x0080},
        {"ES_NOHIDESEL", 0x0100}, {"ES_READONLY", 0x0800}, {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"CBS_SIMPLE", 0x0001}, {"CBS_DROPDOWN", 0x0002}, {"CBS_DROPDOWNLIST", 0x0003},
        {"CBS_AUTOHSCROLL", 0x0040}, {"CBS_OEMCONVERT", 0x0080}, {"CBS_SORT", 0x0100},
        {"CBS_HASSTRINGS", 0x0200}, {"CBS_NOINTEGRALHEIGHT", 0x0400},
        {"CBS_DISABLENOSCROLL", 0x0800},
        {"LANG_NEUTRAL", 0x00}, {"LANG_ENGLISH", 0x09}, {"LANG_JAPANESE", 0x11},
        {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01}, {"SUBLANG_SYS_DEFAULT", 0x02},
        {"SUBLANG_ENGLISH_US", 0x01},
        {"RT_MANIFEST", 24},
    };
    return names;
}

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
    static std::string stripComments(const std::string& line, bool& inComment,
                                     const Location& where) {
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

    void directive(const std::string& body, const Location& where, std::vector<bool>& skipping,
                   bool active) {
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

    static bool IsIdentifierStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool IsIdentifierChar(char c) {
        return IsIdentifierStart(c) || (c >= '0' && c <= '9');
    }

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
                while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' ||
                                           digits.back() == 'U' || digits.back() == 'u'))
                    digits.pop_back();
                size_t used = 0;
                int64_t value = 0;
                try {
                    value = static_cast<int64_t>(std::stoull(digits, &used, 0));
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used != digits.size() || digits.empty())
                    Fail(where, "bad number " + line.substr(start, i - start));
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
                       (type.kind == Token::Number && type.value == 24)) {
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
    static bool isWord(const Token& t, const char* word) {
        return t.kind == Token::Identifier && t.text == word;
    }
    bool isWord(const char* word) const { return isWord(peek(), word); }
    bool isPunctuation(const char* p) const {
        return peek().kind == Token::Punctuation && peek().text == p;
    }
    Token expect(Token::Kind kind, const std::string& what) {
        if (peek().kind != kind) Fail(peek().where, "expected " + what + found());
        return next();
    }
    void expectComma() {
        if (!isPunctuation(",")) Fail(peek().where, "expected ','" + found());
        next();
    }
    std::string found() const {
        return peek().kind == Token::End ? ", found the end of the file"
                                         : ", found '" + peek().text + "'";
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
            if (!expanding_.insert(name.text).second)
                Fail(name.where, name.text + " is defined in terms of itself");
            std::vector<Token> body = lexer_.tokenizeText(macro->second, name.where);
            Parser sub(lexer_, body);
            sub.expanding_ = expanding_;
            int64_t value = sub.parseValue();
            if (sub.peek().kind != Token::End)
                Fail(name.where, name.text + " is not a number: " + macro->second);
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
            d.numericName = name.kind == Token::Number ? static_cast<int>(name.value)
                                                       : static_cast<int>(nameValue(copy));
        } else {
            for (char c : name.text) d.name += static_cast<char>(std::toupper(c));
        }
        d.x = parseInt(), expectComma();
        d.y = parseInt(), expectComma();
        d.cx = parseInt(), expectComma();
        d.cy = parseInt();
        if (extended && isPunctuation(",")) next(), parseValue();  // help id

        const uint32_t defaultStyle = 0x80000000 | 0x00800000 | 0x00080000;  // popup, border, sysmenu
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
        if (!d.caption.empty()) d.style |= 0x00C00000;  // WS_CAPTION
        if (!d.fontFace.empty()) d.style |= 0x0040;     // DS_SETFONT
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
        const uint32_t tabStop = 0x00010000, group = 0x00020000, border = 0x00800000;
        static const ControlKind kinds[] = {
            {"PUSHBUTTON", "BUTTON", tabStop | 0x0000, tabStop | 0x0000, true},     // BS_PUSHBUTTON
            {"DEFPUSHBUTTON", "BUTTON", tabStop | 0x0001, tabStop | 0x0001, true},  // BS_DEFPUSHBUTTON
            {"AUTOCHECKBOX", "BUTTON", tabStop | 0x0003, tabStop | 0x0003, true},   // BS_AUTOCHECKBOX
            {"LTEXT", "STATIC", group | 0x0000, 0x0000, true},                      // SS_LEFT
            {"CTEXT", "STATIC", group | 0x0001, 0x0001, true},                      // SS_CENTER
            {"RTEXT", "STATIC", group | 0x0002, 0x0002, true},                      // SS_RIGHT
            {"EDITTEXT", "EDIT", tabStop | border, tabStop | border, false},        // ES_LEFT
            {"COMBOBOX", "COMBOBOX", tabStop | 0x0001, 0x0001, false},              // CBS_SIMPLE
        };
        const uint32_t childVisible = 0x40000000 | 0x10000000;  // WS_CHILD | WS_VISIBLE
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
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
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
            out << "    {" << CString(c.className) << ", " << CString(c.text) << ", " << c.id
                << ", " << Hex(c.style) << ", " << Hex(c.exStyle) << ", " << c.x << ", " << c.y
                << ", " << c.cx << ", " << c.cy << "},\n";
        }
        out << "};\n\n";
    }
    out << "}  // namespace\n\nconst DialogTemplate kDialogTemplates[] = {\n";
    for (size_t i = 0; i < dialogs.size(); ++i) {
        const Dialog& d = dialogs[i];
        out << "    // " << (d.name.empty() ? std::to_string(d.numericName) : d.name) << ": "
            << CommentText(d.caption) << "\n"
            << "    {" << (d.name.empty() ? std::string("nullptr") : CString(d.name)) << ", "
            << d.numericName << ", " << (d.extended ? "true" : "false") << ", " << d.language
            << ", " << Hex(d.style) << ", " << Hex(d.exStyle) << ", " << d.x << ", " << d.y
            << ", " << d.cx << ", " << d.cy << ",\n     " << CString(d.caption) << ", "
            << CString(d.fontFace) << ", " << d.fontPointSize << ", " << d.fontWeight << ", "
            << (d.fontItalic ? "true" : "false") << ", " << d.fontCharSet << ", "
            << (d.controls.empty() ? std::string("nullptr") : "kItems" + std::to_string(i))
            << ", " << d.controls.size() << "},\n";
    }
    if (dialogs.empty()) out << "    {},\n";
    out << "};\n\nconst int kDialogTemplateCount = " << dialogs.size()
        << ";\n\n}  // namespace platform\n";
    return out.str();
}

}  // namespace rcconv
