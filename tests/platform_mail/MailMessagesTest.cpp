#include "platform/mail/MailMessages.h"
#include "tests/platform_fs/FifoUnblocker.h"
#include "tests/platform_fs/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tarnivo {
namespace {

// What a reading reports: every message's header fields and body texts, and what it passed over.
struct Collected final : MailMessages::Visitor {
    std::vector<MailMessages::HeaderFields> headers;
    std::vector<std::string> texts, passed;
    Next header(MailMessages::HeaderFields fields) override
    {
        headers.push_back(std::move(fields));
        return Next::body;
    }
    bool bodyText(std::string text, bool) override
    {
        texts.push_back(std::move(text));
        return true;
    }
    bool bodyEnded() override { return true; }
    void passedOver(std::string why) override { passed.push_back(std::move(why)); }

    std::vector<std::size_t> fieldCounts() const
    {
        std::vector<std::size_t> counts;
        for (const auto& fields : headers)
            counts.push_back(fields.size());
        return counts;
    }
};

std::string fields(std::size_t count, const std::string& name = "X-Field")
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += name + ": value " + std::to_string(i) + "\n";
    return text;
}

// A multipart message of `parts` (each a part's header lines, an empty line and its body).
std::string multipart(const std::string& header, const std::vector<std::string>& parts)
{
    std::string text = header + "Content-Type: multipart/mixed; boundary=\"b1\"\n\n";
    for (const auto& part : parts)
        text += "--b1\n" + part + "\n";
    return text + "--b1--\n";
}

TEST(MailMessages, HeadersAreReadUpToTheirBounds)
{
    testing::TempTree tree;
    const std::size_t pastBlock = MailMessages::headerBlockFields + 500;
    const std::string folded = "Subject: long\nReferences: <a@b>" + [] {
        std::string lines;
        while (lines.size() < 3 * std::size_t(MailMessages::headerBlockBytes))
            lines += "\n <reference@example.org>";
        return lines;
    }() + "\n";
    const std::string octets = "Content-Type: application/octet-stream\n\nbinary\n";
    struct Case {
        std::string name, file;
        std::vector<std::size_t> fieldCounts;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"many fields", "Subject: many\n" + fields(pastBlock) + "\nneedle\n", {1000}, {"needle\n"}},
        {"many.emlx",
         [&] {
             const std::string message = "Subject: many\n" + fields(pastBlock) + "\nneedle\n";
             return std::to_string(message.size()) + "\n" + message + "<plist/>";
         }(),
         {1000},
         {"needle\n"}},
        // A multipart's parts are still found when its header is cut, and a part's header is bounded too:
        // the type written past its bound is not read, so the part is plain text.
        {"cut multipart",
         multipart("Subject: parts\n",
                   {"Content-Type: text/plain\n\nfirst", octets, fields(pastBlock) + octets}),
         {1},
         {"first", "binary\n"}},
        {"cut message header",
         multipart("Subject: parts\nMIME-Version: 1.0\n" + fields(pastBlock),
                   {"Content-Type: text/plain\n\nfirst"}),
         {1000},
         {"--b1\nContent-Type: text/plain\n\nfirst\n--b1--\n"}}, // its type is past the bound
        // Of all a message's header blocks together: the parts past the message's bound lose their headers.
        {"spread",
         multipart("Subject: spread\n",
                   std::vector<std::string>(20, octets.substr(0, 39) + fields(600) + "\nbinary")),
         {1},
         std::vector<std::string>(3, "binary")},
        {"mbox",
         "From a Mon Jan  1 00:00:00 2024\nSubject: one\n" + fields(pastBlock) +
             "\napples\n\nFrom b Mon Jan  1 00:00:00 2024\nSubject: two\n" + fields(pastBlock) + "\npears\n",
         {1000, 1000},
         {"apples\n", "pears\n"}},
    };
    for (const auto& c : cases) {
        Collected read;
        MailMessages::read(tree.file(c.name, c.file), read);
        EXPECT_EQ(read.fieldCounts(), c.fieldCounts) << c.name;
        EXPECT_EQ(read.texts, c.texts) << c.name;
    }

    // A folded field is cut at a line; so is a header past the bytes of its block in a file read as it
    // is parsed (more than 16 MiB).
    const std::string large = std::string(17 * 1024 * 1024, 'x');
    for (const std::string& body : {std::string("needle\n"), large + "\nneedle\n"}) {
        Collected read;
        MailMessages::read(tree.file("folded", folded + "\n" + body), read);
        ASSERT_EQ(read.fieldCounts(), std::vector<std::size_t>{2});
        EXPECT_EQ(read.headers[0][0].second, "long");
        EXPECT_TRUE(read.headers[0][1].second.starts_with("<a@b> <reference@example.org>"));
        EXPECT_LT(read.headers[0][1].second.size(), std::size_t(MailMessages::headerBlockBytes));
        ASSERT_EQ(read.texts.size(), 1u);
        EXPECT_TRUE(read.texts[0].ends_with("needle\n"));
    }
}

TEST(MailMessages, OnlyRegularFilesAreOpened)
{
    testing::TempTree tree;
    const auto fifo = tree.fifo("Inbox");
    test::FifoUnblocker unblocker(fifo);
    Collected read;
    MailMessages::read(fifo, read);
    EXPECT_FALSE(unblocker.readerOpenedIt());
    EXPECT_TRUE(read.headers.empty());
    ASSERT_EQ(read.passed.size(), 1u);
    EXPECT_TRUE(read.passed[0].starts_with(fifo)) << read.passed[0];
}

} // namespace
} // namespace tarnivo
