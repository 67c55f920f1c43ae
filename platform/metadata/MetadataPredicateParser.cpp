/*
 * Turns predicate text into a MetadataPredicate tree in one left-to-right pass. The parse
 * functions call each other from the loosest binding to the tightest and pull tokens through
 * peek() and next(), which run the lexer on demand and hold at most one token ahead. Every error
 * leaves through fail() as an exception carrying a byte offset. position_ only moves forward, so a
 * parser object serves for a single parse.
 */
#include "platform/metadata/MetadataPredicateParser.h"

#include "core/StringUtils.h"
#include "platform/metadata/MetadataPredicateError.h"

#include <charconv>
#include <system_error>

namespace tarnivo {

namespace {

using Code = MetadataPredicateError::Code;

// The character tests compare ASCII ranges directly, so the result does not depend on the locale,
// and bytes of non-ASCII characters belong to none of the classes.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || isDigit(c) || c == '.' || c == ':';
}

// Folds only A to Z; other bytes must be identical.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Encodes one code point, putting six bits in each continuation byte: U+00E9 gives 0xC0 | 3 =
// 0xC3, then 0x80 | 0x29 = 0xA9. The caller must keep surrogates out, as they are not checked
// here.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

struct OperatorWord {
    std::string_view word;
    MetadataComparisonOperator op;
};

// These words reach the parser as ordinary identifiers, so a new one needs an entry only here.
constexpr OperatorWord operatorWords[] = {
    {"LIKE", MetadataComparisonOperator::like},
    {"CONTAINS", MetadataComparisonOperator::contains},
    {"BEGINSWITH", MetadataComparisonOperator::beginsWith},
    {"ENDSWITH", MetadataComparisonOperator::endsWith},
};

struct OperatorSymbol {
    std::string_view symbol;
    MetadataComparisonOperator op;
};

// Several spellings map to one operator. A symbol must also stand in the list inside lex(), or it
// never arrives as a single token.
constexpr OperatorSymbol operatorSymbols[] = {
    {"==", MetadataComparisonOperator::equal},
    {"=", MetadataComparisonOperator::equal},
    {"!=", MetadataComparisonOperator::notEqual},
    {"<>", MetadataComparisonOperator::notEqual},
    {"<", MetadataComparisonOperator::less},
    {"<=", MetadataComparisonOperator::lessOrEqual},
    {"=<", MetadataComparisonOperator::lessOrEqual},
    {">", MetadataComparisonOperator::greater},
    {">=", MetadataComparisonOperator::greaterOrEqual},
    {"=>", MetadataComparisonOperator::greaterOrEqual},
};

} // namespace

// The code travels as an int and is cast back here, which lets the header declare this function
// without the error type.
void MetadataPredicateParser::fail(int code, std::size_t offset, const std::string& message) const
{
    throw MetadataPredicateError(static_cast<Code>(code), offset, message);
}

MetadataPredicate MetadataPredicateParser::parse()
{
    // Text of nothing but whitespace also ends up here, because lex() skips it before reporting
    // the end.
    if (peek().type == TokenType::end)
        fail(int(Code::emptyText), 0, "empty predicate");
    MetadataPredicate result = parseOr(0);
    const Token& rest = peek();
    // parseOr stops at the first token it cannot use, so leftovers must be refused here: "a == 1
    // )" fails at offset 7.
    if (rest.type != TokenType::end)
        fail(int(Code::unexpectedToken), rest.offset, "unexpected '" + rest.text + "'");
    return result;
}

// OR takes AND chains as its terms, which makes AND bind tighter: "a=1 OR b=2 AND c=3" becomes a
// disjunction of a=1 and the conjunction of the other two.
MetadataPredicate MetadataPredicateParser::parseOr(int depth)
{
    return parseJoined(depth, MetadataPredicate::Kind::disjunction, "OR", "||",
                       &MetadataPredicateParser::parseAnd);
}

MetadataPredicate MetadataPredicateParser::parseAnd(int depth)
{
    return parseJoined(depth, MetadataPredicate::Kind::conjunction, "AND", "&&",
                       &MetadataPredicateParser::parseUnary);
}

MetadataPredicate MetadataPredicateParser::parseJoined(int depth, MetadataPredicate::Kind kind,
                                                       std::string_view keyword, std::string_view symbol,
                                                       TermParser parseTerm)
{
    std::vector<MetadataPredicate> terms;
    // The depth is passed on unchanged, so a long chain does not use up the nesting limit.
    terms.push_back((this->*parseTerm)(depth));
    while (peekKeyword(keyword) || peekOperator(symbol)) {
        next();
        terms.push_back((this->*parseTerm)(depth));
    }
    // Returning a lone term unwrapped avoids a one-element compound at each precedence level.
    if (terms.size() == 1)
        return std::move(terms.front());
    return MetadataPredicate::makeCompound(kind, std::move(terms));
}

MetadataPredicate MetadataPredicateParser::parseUnary(int depth)
{
    // This reference points into the lookahead slot, so everything needed from it is read before
    // next() empties that slot.
    const Token& token = peek();
    if (token.type == TokenType::end)
        fail(int(Code::unexpectedEnd), token.offset, "predicate ends too early");
    bool isNot = peekKeyword("NOT") || peekOperator("!");
    bool isParen = token.type == TokenType::leftParen;
    // Bounds the recursion, and with it the stack use. Depth starts at 0, so 64 nested parentheses
    // or NOTs pass and the 65th throws.
    if ((isNot || isParen) && depth + 1 > MetadataPredicate::maximumDepth)
        fail(int(Code::tooDeeplyNested), token.offset, "predicate nested too deeply");
    if (isNot) {
        next();
        std::vector<MetadataPredicate> operand;
        // Recursing into parseUnary rather than parseOr limits NOT to the next term: "NOT a=1 AND
        // b=2" negates only a=1.
        operand.push_back(parseUnary(depth + 1));
        return MetadataPredicate::makeCompound(MetadataPredicate::Kind::negation, std::move(operand));
    }
    if (isParen) {
        next();
        // Inside parentheses parsing restarts at the loosest level, so OR is allowed there again.
        MetadataPredicate inner = parseOr(depth + 1);
        Token close = next();
        if (close.type != TokenType::rightParen)
            fail(close.type == TokenType::end ? int(Code::unexpectedEnd) : int(Code::unexpectedToken),
                 close.offset, "expected ')'");
        return inner;
    }
    return parseComparison();
}

MetadataPredicate MetadataPredicateParser::parseComparison()
{
    Token key = next();
    if (key.type != TokenType::identifier)
        fail(key.type == TokenType::end ? int(Code::unexpectedEnd) : int(Code::unexpectedToken), key.offset,
             "expected an attribute name");

    MetadataComparison comparison;
    comparison.attribute = key.text;

    Token opToken = next();
    bool found = false;
    // The lexer gives "&&", "||" and "!" the same token type, but they are absent from the table
    // and so are refused as comparison operators.
    if (opToken.type == TokenType::op) {
        for (const auto& s : operatorSymbols)
            if (s.symbol == opToken.text) {
                comparison.op = s.op;
                found = true;
            }
    } else if (opToken.type == TokenType::identifier) {
        for (const auto& w : operatorWords)
            if (equalsIgnoringAsciiCase(w.word, opToken.text)) {
                comparison.op = w.op;
                found = true;
            }
    }
    if (!found)
        fail(opToken.type == TokenType::end ? int(Code::unexpectedEnd) : int(Code::unexpectedToken),
             opToken.offset, "expected a comparison operator after " + key.text);

    // Options are accepted after any operator, symbols included, as in "name ==[c] 'x'". They have
    // an effect only when text is compared.
    if (peek().type == TokenType::leftBracket)
        comparison.options = parseOptions();

    Token value = next();
    switch (value.type) {
    case TokenType::string:
        comparison.value = value.text;
        break;
    case TokenType::number:
        comparison.value = value.number;
        break;
    case TokenType::identifier:
        if (equalsIgnoringAsciiCase(value.text, "TRUE") || equalsIgnoringAsciiCase(value.text, "YES")) {
            comparison.value = true;
            break;
        }
        if (equalsIgnoringAsciiCase(value.text, "FALSE") || equalsIgnoringAsciiCase(value.text, "NO")) {
            comparison.value = false;
            break;
        }
        // An unquoted word other than the four boolean names is no constant, so "name == abc"
        // fails at the offset of abc.
        [[fallthrough]];
    default:
        fail(value.type == TokenType::end ? int(Code::unexpectedEnd) : int(Code::unexpectedToken),
             value.offset, "expected a constant after the operator");
    }
    return MetadataPredicate::makeComparison(std::move(comparison));
}

// The caller has already seen the '['. All three tokens are read before any check, so an error
// raised by the lexer itself comes before invalidOptions. "[cd]" arrives as one identifier; order,
// case and repeated letters do not matter.
MetadataComparisonOptions MetadataPredicateParser::parseOptions()
{
    Token open = next();
    Token letters = next();
    Token close = next();
    MetadataComparisonOptions options;
    if (letters.type != TokenType::identifier || close.type != TokenType::rightBracket)
        fail(int(Code::invalidOptions), open.offset, "expected [c], [d] or [cd]");
    for (char c : letters.text) {
        if (c == 'c' || c == 'C')
            options.caseInsensitive = true;
        else if (c == 'd' || c == 'D')
            options.diacriticInsensitive = true;
        else
            fail(int(Code::invalidOptions), letters.offset,
                 "unknown comparison option '" + letters.text + "'");
    }
    return options;
}

bool MetadataPredicateParser::peekKeyword(std::string_view keyword)
{
    // Testing the token type keeps a quoted "AND" from being taken for the keyword.
    const Token& token = peek();
    return token.type == TokenType::identifier && equalsIgnoringAsciiCase(token.text, keyword);
}

bool MetadataPredicateParser::peekOperator(std::string_view symbol)
{
    const Token& token = peek();
    return token.type == TokenType::op && token.text == symbol;
}

// Lexes only when the slot is empty, so repeated peeks return the same token. The reference holds
// good until next() is called.
const MetadataPredicateParser::Token& MetadataPredicateParser::peek()
{
    if (!hasLookahead_) {
        lookahead_ = lex();
        hasLookahead_ = true;
    }
    return lookahead_;
}

MetadataPredicateParser::Token MetadataPredicateParser::next()
{
    peek();
    // Clearing the flag makes the following peek() lex a new token over the moved-from one.
    hasLookahead_ = false;
    return std::move(lookahead_);
}

MetadataPredicateParser::Token MetadataPredicateParser::lex()
{
    while (position_ < text_.size() && isSpace(text_[position_]))
        ++position_;
    Token token;
    token.offset = position_;
    // The token still has its default type here, which is end, with the offset at the end of the
    // text.
    if (position_ >= text_.size())
        return token;

    char c = text_[position_];
    if (c == '"' || c == '\'')
        return lexString(c);
    // A sign or dot opens a number only when a digit or dot follows; otherwise, as in "-a", it
    // falls through to the unexpected character error.
    if (isDigit(c) || ((c == '-' || c == '+' || c == '.') && position_ + 1 < text_.size() &&
                       (isDigit(text_[position_ + 1]) || text_[position_ + 1] == '.')))
        return lexNumber();
    if (isIdentifierStart(c)) {
        std::size_t start = position_;
        while (position_ < text_.size() && isIdentifierPart(text_[position_]))
            ++position_;
        token.type = TokenType::identifier;
        token.text = std::string(text_.substr(start, position_ - start));
        return token;
    }
    auto single = [&](TokenType type) {
        token.type = type;
        token.text = std::string(1, c);
        ++position_;
        return token;
    };
    switch (c) {
    case '(':
        return single(TokenType::leftParen);
    case ')':
        return single(TokenType::rightParen);
    case '[':
        return single(TokenType::leftBracket);
    case ']':
        return single(TokenType::rightBracket);
    default:
        break;
    }
    // Longest operator symbol first.
    static constexpr std::string_view symbols[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>",
                                                   "&&", "||", "=",  "<",  ">",  "!"};
    // Were "<" tried before "<=", the text "<=5" would split into "<" and "=".
    for (std::string_view s : symbols) {
        if (text_.substr(position_, s.size()) == s) {
            token.type = TokenType::op;
            token.text = std::string(s);
            position_ += s.size();
            return token;
        }
    }
    fail(int(Code::unexpectedCharacter), position_, std::string("unexpected character '") + c + "'");
}

// Reads up to the matching quote and returns the unescaped text. The other kind of quote is plain
// text inside, so "it's" needs no escape.
MetadataPredicateParser::Token MetadataPredicateParser::lexString(char quote)
{
    Token token;
    token.type = TokenType::string;
    token.offset = position_;
    ++position_;
    auto hexDigits = [&](int count) -> char32_t {
        char32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= text_.size())
                fail(int(Code::invalidEscape), position_, "incomplete \\u escape");
            char h = text_[position_++];
            const int digit = hexDigitValue(h);
            // position_ has already passed the digit, hence the minus one in the reported offset.
            if (digit < 0)
                fail(int(Code::invalidEscape), position_ - 1, "invalid hex digit in \\u escape");
            value = value * 16 + char32_t(digit);
        }
        return value;
    };
    while (true) {
        if (position_ >= text_.size())
            fail(int(Code::unterminatedString), token.offset, "unterminated string");
        char c = text_[position_];
        if (c == quote) {
            ++position_;
            return token;
        }
        if (c != '\\') {
            // Bytes are copied unchanged. Those of multi-byte UTF-8 characters are all 0x80 or
            // above, so they cannot be mistaken for a quote or backslash.
            token.text += c;
            ++position_;
            continue;
        }
        std::size_t escapeAt = position_;
        ++position_;
        // A backslash at the very end counts as an unterminated string and is reported at the
        // opening quote.
        if (position_ >= text_.size())
            fail(int(Code::unterminatedString), token.offset, "unterminated string");
        char e = text_[position_++];
        switch (e) {
        case '\\':
        case '"':
        case '\'':
            token.text += e;
            break;
        case 'n':
            token.text += '\n';
            break;
        case 't':
            token.text += '\t';
            break;
        case 'r':
            token.text += '\r';
            break;
        case 'u': {
            char32_t cp = hexDigits(4);
            // Surrogate pairs are not combined, so a character above U+FFFF has to be written
            // directly in the text.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                fail(int(Code::invalidEscape), escapeAt, "surrogate in \\u escape");
            appendUtf8(token.text, cp);
            break;
        }
        default:
            // This also covers "\*" and "\?": wildcards cannot be escaped for LIKE.
            fail(int(Code::invalidEscape), escapeAt, std::string("unknown escape '\\") + e + "'");
        }
    }
}

// Scans the number's extent first, then converts it. Without a dot or exponent it becomes an
// integer if it fits, otherwise a double: "1e5" is the double 100000.
MetadataPredicateParser::Token MetadataPredicateParser::lexNumber()
{
    Token token;
    token.type = TokenType::number;
    token.offset = position_;
    std::size_t start = position_;
    if (text_[position_] == '-' || text_[position_] == '+')
        ++position_;
    bool isInteger = true;
    // Counts digits on both sides of the dot, so "5." and ".5" pass while "." and "-." fail.
    std::size_t digits = 0;
    while (position_ < text_.size() && isDigit(text_[position_])) {
        ++position_;
        ++digits;
    }
    if (position_ < text_.size() && text_[position_] == '.') {
        isInteger = false;
        ++position_;
        while (position_ < text_.size() && isDigit(text_[position_])) {
            ++position_;
            ++digits;
        }
    }
    if (digits == 0)
        fail(int(Code::invalidNumber), start, "invalid number");
    if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
        isInteger = false;
        ++position_;
        if (position_ < text_.size() && (text_[position_] == '-' || text_[position_] == '+'))
            ++position_;
        std::size_t exponentDigits = 0;
        while (position_ < text_.size() && isDigit(text_[position_])) {
            ++position_;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            fail(int(Code::invalidNumber), start, "invalid number exponent");
    }
    // Refuses "10MB" as a whole instead of splitting it into 10 and a stray identifier.
    if (position_ < text_.size() && isIdentifierStart(text_[position_]))
        fail(int(Code::invalidNumber), start, "invalid number");
    std::string_view literal = text_.substr(start, position_ - start);
    token.text = std::string(literal);
    // from_chars takes no leading '+' and ignores the locale.
    if (literal.front() == '+')
        literal.remove_prefix(1);
    const char* first = literal.data();
    const char* last = literal.data() + literal.size();
    if (isInteger) {
        std::int64_t value = 0;
        auto [ptr, ec] = std::from_chars(first, last, value);
        // An integer too large for 64 bits, such as 9223372036854775808, is converted again below
        // as a double, with rounding.
        if (ec == std::errc() && ptr == last) {
            token.number = value;
            return token;
        }
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Reached for values a double cannot hold, such as 1e999.
    if (ec != std::errc() || ptr != last)
        fail(int(Code::invalidNumber), start, "number out of range");
    token.number = value;
    return token;
}

} // namespace tarnivo
