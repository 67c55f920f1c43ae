#include "core/QueryURL.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(QueryURL, Requests)
{
    const struct {
        std::string_view url;
        std::optional<QueryURLRequest> request;
    } cases[] = {
        {"tarnivo:?q=report&location=Home", QueryURLRequest{"report", "Home"}},
        {"tarnivo:?location=Home", QueryURLRequest{"", "Home"}},
        {"tarnivo:", QueryURLRequest{"", ""}},
        {"tarnivo://search?q=a%20b", QueryURLRequest{"a b", ""}},
        {"tarnivo:?q=a+b", QueryURLRequest{"a+b", ""}},
        {"tarnivo:?q", QueryURLRequest{"", ""}},
        {"tarnivo:?q=caf%C3%A9&Q=no&x=1", QueryURLRequest{"café", ""}},
        {"tarnivo:?q=first&q=second", QueryURLRequest{"first", ""}},
        {"tarnivo:?q=a%26b%3Dc&&location=", QueryURLRequest{"a&b=c", ""}},
        {"tarnivo:?q=kind:pdf#fragment", QueryURLRequest{"kind:pdf", ""}},
        // Not ours, or not a URL.
        {"Tarnivo:?q=report", std::nullopt},
        {"other:?q=report", std::nullopt},
        {" tarnivo:?q=x", std::nullopt},
        {"tarnivo:?q=two words", std::nullopt},
        {"tarnivo:?q=%zz", std::nullopt},
        {"tarnivo:?q=%4", std::nullopt},
        {"tarnivo:?q=%FF", std::nullopt},
        {"tarnivo:?q=\"x\"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseQueryURL(c.url), c.request) << c.url;
}

} // namespace
} // namespace tarnivo
