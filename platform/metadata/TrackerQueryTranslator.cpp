#include "platform/metadata/TrackerQueryTranslator.h"

#include "platform/metadata/MetadataItem.h"
#include "platform/metadata/MetadataTextFolding.h"

#include <optional>

namespace tarnivo {

namespace {

using Op = MetadataComparisonOperator;
using Kind = NepomukMapping::Kind;

// The content resource of a file, whichever direction the indexer linked them in.
constexpr std::string_view contentPath = "(nie:interpretedAs|^nie:isStoredAs)";

struct Fragment {
    std::string text;
    // False when the fragment selects more than the predicate matches.
    bool exact = true;
};

class Translation {
  public:
    std::vector<TrackerQueryText::Binding> bindings;

    std::string bind(TrackerQueryText::Value value)
    {
        std::string name = "p" + std::to_string(bindings.size());
        bindings.push_back({name, std::move(value)});
        return "~" + name;
    }

    std::optional<Fragment> node(const MetadataPredicate& p)
    {
        switch (p.kind()) {
        case MetadataPredicate::Kind::comparison:
            return comparison(p.comparison());
        case MetadataPredicate::Kind::conjunction: {
            Fragment out;
            for (const MetadataPredicate& sub : p.subpredicates()) {
                std::optional<Fragment> f = node(sub);
                if (!f) {
                    // Leaving a term out of an AND only widens it.
                    out.exact = false;
                    continue;
                }
                out.text += (out.text.empty() ? "(" : " && ") + f->text;
                out.exact = out.exact && f->exact;
            }
            if (out.text.empty())
                return std::nullopt;
            out.text += ")";
            return out;
        }
        case MetadataPredicate::Kind::disjunction: {
            Fragment out;
            for (const MetadataPredicate& sub : p.subpredicates()) {
                std::optional<Fragment> f = node(sub);
                if (!f)
                    return std::nullopt;
                out.text += (out.text.empty() ? "(" : " || ") + f->text;
                out.exact = out.exact && f->exact;
            }
            out.text += ")";
            return out;
        }
        case MetadataPredicate::Kind::negation: {
            // The negation of a widened condition would narrow: only exact ones can be negated.
            std::optional<Fragment> f = node(p.subpredicates().front());
            if (!f || !f->exact)
                return std::nullopt;
            return Fragment{"!(" + f->text + ")", true};
        }
        }
        return std::nullopt;
    }

  private:
    bool conditionIsWide_ = false;

    std::optional<Fragment> comparison(const MetadataComparison& c)
    {
        const NepomukMapping* mapping = NepomukMapping::find(c.attribute);
        if (!mapping)
            return Fragment{"false", true};
        std::optional<std::string> condition;
        conditionIsWide_ = false;
        switch (mapping->kind) {
        case Kind::fileURL:
            condition = fileURLCondition(c);
            break;
        case Kind::text:
            condition = textCondition(c);
            break;
        case Kind::integer:
        case Kind::number:
            condition = numberCondition(c);
            break;
        case Kind::date:
            condition = dateCondition(c);
            break;
        }
        if (!condition)
            return std::nullopt;
        if (*condition == "false")
            return Fragment{"false", true};
        std::string path(mapping->path);
        if (mapping->subject == NepomukMapping::Subject::content)
            path = std::string(contentPath) + "/" + path;
        return Fragment{"EXISTS { ?u " + path + " ?v FILTER (" + *condition + ") }", !conditionIsWide_};
    }

    static std::optional<std::string> orderedOperator(Op op)
    {
        switch (op) {
        case Op::equal:
            return "=";
        case Op::notEqual:
            return "!=";
        case Op::less:
            return "<";
        case Op::lessOrEqual:
            return "<=";
        case Op::greater:
            return ">";
        case Op::greaterOrEqual:
            return ">=";
        default:
            return std::nullopt;
        }
    }

    std::optional<std::string> fileURLCondition(const MetadataComparison& c)
    {
        const auto* path = std::get_if<std::string>(&c.value);
        if (!path)
            return "false";
        // Only plain equality survives the translation to URIs; the rest is matched afterwards.
        bool plain = !c.options.caseInsensitive && !c.options.diacriticInsensitive && !path->empty() &&
                     path->front() == '/';
        if (!plain || (c.op != Op::equal && c.op != Op::notEqual))
            return std::nullopt;
        return "?v " + *orderedOperator(c.op) + " " + bind(TrackerQueryText::FileURI{*path});
    }

    std::optional<std::string> textCondition(const MetadataComparison& c)
    {
        const auto* literal = std::get_if<std::string>(&c.value);
        if (!literal)
            return "false";
        std::string value = "STR(?v)";
        if (c.options.diacriticInsensitive)
            value = "tracker:unaccent(" + value + ")";
        if (c.options.caseInsensitive)
            value = "tracker:case-fold(" + value + ")";
        value = "tracker:normalize(" + value + ", \"nfc\")";
        std::string folded = foldMetadataText(*literal, c.options);
        switch (c.op) {
        case Op::equal:
        case Op::notEqual:
            return value + " " + *orderedOperator(c.op) + " " + bind(folded);
        case Op::contains:
            return "CONTAINS(" + value + ", " + bind(folded) + ")";
        case Op::beginsWith:
            return "STRSTARTS(" + value + ", " + bind(folded) + ")";
        case Op::endsWith:
            return "STRENDS(" + value + ", " + bind(folded) + ")";
        case Op::like:
            return likeCondition(value, folded);
        default:
            // The store orders text by its collation, not by code point.
            return std::nullopt;
        }
    }

    std::optional<std::string> numberCondition(const MetadataComparison& c)
    {
        std::optional<std::string> op = orderedOperator(c.op);
        if (!op)
            return "false";
        if (const auto* i = std::get_if<std::int64_t>(&c.value))
            return "?v " + *op + " " + bind(*i);
        if (const auto* d = std::get_if<double>(&c.value))
            return "?v " + *op + " " + bind(*d);
        if (const auto* b = std::get_if<bool>(&c.value))
            return "?v " + *op + " " + bind(std::int64_t(*b ? 1 : 0));
        return "false";
    }

    // The store keeps whole-second dates as numbers and others as text, and compares a bound date as
    // text: so each kind is compared with a constant of its own kind. Any number sorts before the bound
    // date of year 1, which tells the kinds apart. This leans on the store's layout, so the fragment
    // counts as wide and the rows are matched again afterwards.
    std::optional<std::string> dateCondition(const MetadataComparison& c)
    {
        std::optional<std::string> op = orderedOperator(c.op);
        if (!op)
            return "false";
        double seconds;
        if (const auto* i = std::get_if<std::int64_t>(&c.value))
            seconds = double(*i);
        else if (const auto* d = std::get_if<double>(&c.value))
            seconds = *d;
        else
            return "false";
        MetadataDate date = MetadataDate::fromReferenceDate(seconds);
        std::string yearOne = bind(MetadataDate{-62135596800.0});
        std::string asNumber = bind(date.secondsSince1970);
        std::string asDate = bind(date);
        conditionIsWide_ = true;
        return "(?v < " + yearOne + " && ?v " + *op + " " + asNumber + ") || (!(?v < " + yearOne +
               ") && ?v " + *op + " " + asDate + ")";
    }

    // A LIKE pattern as plain substring tests, which the store runs in linear time (a regular expression
    // from user text could backtrack for ever in the indexer). "*word*", "word*", "*word" and "word" are
    // exact; any other pattern becomes the tests of its literal pieces, which select a superset.
    std::string likeCondition(const std::string& value, const std::string& pattern)
    {
        std::vector<std::string> pieces(1);
        bool hasQuestionMark = false;
        for (char ch : pattern) {
            if (ch == '*' || ch == '?') {
                hasQuestionMark = hasQuestionMark || ch == '?';
                if (!pieces.back().empty())
                    pieces.emplace_back();
            } else {
                pieces.back() += ch;
            }
        }
        if (pieces.back().empty())
            pieces.pop_back();
        const bool anchoredStart = !pattern.empty() && pattern.front() != '*' && pattern.front() != '?';
        const bool anchoredEnd = !pattern.empty() && pattern.back() != '*' && pattern.back() != '?';
        if (pieces.empty()) {
            // Only wildcards: with a '?' the length counts, which the evaluator checks.
            if (hasQuestionMark)
                conditionIsWide_ = true;
            return pattern.empty() ? value + " = " + bind(std::string()) : "true";
        }
        if (pieces.size() > 1 || hasQuestionMark)
            conditionIsWide_ = true;
        if (pieces.size() == 1 && !hasQuestionMark && anchoredStart && anchoredEnd)
            return value + " = " + bind(pieces.front());
        std::string condition;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::string test = "CONTAINS";
            if (i == 0 && anchoredStart)
                test = "STRSTARTS";
            else if (i + 1 == pieces.size() && anchoredEnd)
                test = "STRENDS";
            condition +=
                (condition.empty() ? "" : " && ") + test + "(" + value + ", " + bind(pieces[i]) + ")";
        }
        return condition;
    }
};

std::string columnExpression(const NepomukMapping& m, std::size_t index)
{
    std::string path(m.path);
    std::string column = "?c" + std::to_string(index);
    if (m.subject == NepomukMapping::Subject::file && !m.isList)
        return column;
    if (m.subject == NepomukMapping::Subject::content)
        path = std::string(contentPath) + "/" + path;
    // Multi-valued and content values: one text of all values, separated by U+001F. A value reached
    // both ways between file and content comes twice; the reader drops repeats.
    return "((SELECT GROUP_CONCAT(STR(?x); SEPARATOR=\"\\u001f\") WHERE { ?u " + path + " ?x }) AS " +
           column + ")";
}

} // namespace

const std::vector<std::string>& TrackerQueryTranslator::resultAttributes()
{
    static const std::vector<std::string> attributes = {
        MetadataAttribute::fsName,         MetadataAttribute::fsSize,
        MetadataAttribute::fsCreationDate, MetadataAttribute::fsContentChangeDate,
        MetadataAttribute::lastUsedDate,   MetadataAttribute::contentType,
        MetadataAttribute::userTags,
    };
    return attributes;
}

TrackerQueryText TrackerQueryTranslator::translate(const MetadataPredicate& predicate,
                                                   const std::vector<std::string>& scopes)
{
    TrackerQueryText out;
    Translation translation;

    std::vector<std::string> wanted = resultAttributes();
    for (const std::string& attribute : predicate.attributes())
        wanted.push_back(attribute);
    for (const std::string& attribute : wanted) {
        const NepomukMapping* m = NepomukMapping::find(attribute);
        if (!m || m->kind == Kind::fileURL)
            continue;
        bool present = false;
        for (const NepomukMapping* c : out.columns)
            present = present || c->attribute == m->attribute;
        if (!present)
            out.columns.push_back(m);
    }

    std::string select = "SELECT ?u ?url (EXISTS { { ?u a nfo:Folder } UNION { ?u " +
                         std::string(contentPath) + " ?f . ?f a nfo:Folder } } AS ?isFolder)";
    // Files of an indexed folder the indexer marked unavailable (an unmounted volume) are not there.
    std::string where =
        "WHERE { ?u a nfo:FileDataObject ; nie:url ?url . FILTER NOT EXISTS { ?u nie:dataSource "
        "?root . ?root tracker:available false }";
    for (std::size_t i = 0; i < out.columns.size(); ++i) {
        const NepomukMapping& m = *out.columns[i];
        select += " " + columnExpression(m, i);
        if (m.subject == NepomukMapping::Subject::file && !m.isList)
            where += " OPTIONAL { ?u " + std::string(m.path) + " ?c" + std::to_string(i) + " }";
    }

    if (!scopes.empty()) {
        std::string scopeFilter;
        for (std::string folder : scopes) {
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            if (folder != "/")
                folder += '/';
            scopeFilter += (scopeFilter.empty() ? "" : " || ") + std::string("STRSTARTS(?url, ") +
                           translation.bind(TrackerQueryText::FileURI{folder}) + ")";
        }
        where += " FILTER (" + scopeFilter + ")";
    }
    std::optional<Fragment> condition = translation.node(predicate);
    if (condition)
        where += " FILTER (" + condition->text + ")";
    where += " }";

    out.sparql = select + " " + where + " ORDER BY ?url";
    out.bindings = std::move(translation.bindings);
    return out;
}

} // namespace tarnivo
