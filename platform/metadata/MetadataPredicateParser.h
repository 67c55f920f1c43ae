#pragma once

#include "platform/metadata/MetadataPredicate.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnivo {

// Recursive-descent parser of predicate text (used by MetadataPredicate::parse):
//   or         := and (("OR" | "||") and)*
//   and        := unary (("AND" | "&&") unary)*
//   unary      := ("NOT" | "!") unary | "(" or ")" | comparison
//   comparison := attribute operator options? constant
// Keywords are case-insensitive; options are [c], [d] or [cd]; constants are quoted strings, numbers,
// TRUE/FALSE/YES/NO.
class MetadataPredicateParser {
  public:
    explicit MetadataPredicateParser(std::string_view text) : text_(text) {}

    MetadataPredicate parse();

  private:
    enum class TokenType {
        end,
        identifier,
        string,
        number,
        op,
        leftParen,
        rightParen,
        leftBracket,
        rightBracket
    };
    struct Token {
        TokenType type = TokenType::end;
        std::string text; // identifier, operator symbol, or the unescaped string
        std::size_t offset = 0;
        MetadataLiteral number;
    };

    MetadataPredicate parseOr(int depth);
    MetadataPredicate parseAnd(int depth);
    // Terms joined by the keyword or the symbol, each read by `parseTerm`; a lone term stands for itself.
    using TermParser = MetadataPredicate (MetadataPredicateParser::*)(int depth);
    MetadataPredicate parseJoined(int depth, MetadataPredicate::Kind kind, std::string_view keyword,
                                  std::string_view symbol, TermParser parseTerm);
    MetadataPredicate parseUnary(int depth);
    MetadataPredicate parseComparison();
    MetadataComparisonOptions parseOptions();

    const Token& peek();
    Token next();
    Token lex();
    Token lexString(char quote);
    Token lexNumber();
    bool peekKeyword(std::string_view keyword);
    bool peekOperator(std::string_view symbol);
    [[noreturn]] void fail(int code, std::size_t offset, const std::string& message) const;

    std::string_view text_;
    std::size_t position_ = 0;
    Token lookahead_;
    bool hasLookahead_ = false;
};

} // namespace tarnivo
