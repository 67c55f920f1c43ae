/*
 * Checks the reading of mail files and the search command built on it. The first tests write
 * messages, count-line files and mbox files into a temporary tree and ask emlxParse for headers,
 * texts or whether words occur. The MailSearch tests lay out a whole mail folder, store its path
 * in the standard defaults and run a parsed query in two stages: the command's data source lists
 * message files, then the command's verdict keeps those with the words. Folder path, advice flag
 * and alert callback outlive a test, so they are set up and cleared around it.
 */
#include "core/DefaultsStore.h"
#include "platform/html/HTMLText.h"
#include "platform/mail/MailMessages.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/MailSearchCommand.h"
#include "query/SearchQuery.h"
#include "query/emlxParse.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_fs/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace tarnivo {
namespace {

// The subject argument is a whole header line with its own line feed, so an empty one leaves the
// Subject header out altogether. The same goes for extra.
std::string message(const std::string& subject, const std::string& body, const std::string& extra = "")
{
    return "From: Ann <ann@example.org>\nTo: bob@example.org\n" + subject + extra +
           "Content-Type: text/plain; charset=utf-8\n\n" + body + "\n";
}
// The count covers the message alone, not the property list behind it: a 300-byte message gives
// "300", a line feed, the 300 bytes and then the trailer.
std::string emlx(const std::string& rfc822) { return std::to_string(rfc822.size()) + "\n" + rfc822 + "<plist/>"; }

class MailFiles : public ::testing::Test {
  protected:
    // Settings of its own: other test programs of the run write the run's settings file meanwhile.
    test::ScopedXdg xdg;
    testing::TempTree tree;
};

TEST_F(MailFiles, CountLineSubjectAndHeader)
{
    const std::string body = message("Subject: Alpha report\n", "the beta figures");
    struct Case {
        std::string file, subject; // an empty subject: the file does not load
    };
    // Blanks around the number and a plus sign are accepted. Letters after the digits, an empty
    // count, a minus sign or a missing line feed refuse the file. The header name is matched
    // without regard to case, so SUBJECT works. Note that body is a whole message here, headers
    // included, so its size is the right count.
    const std::vector<Case> cases = {
        {" \t" + std::to_string(body.size()) + "\t \n" + body, "Alpha report"},
        {"+" + std::to_string(body.size()) + "\n" + body, "Alpha report"},
        {"99999\n" + body, "Alpha report"}, // longer than the file: up to its end
        {"12a\n" + body, ""},
        {"\n" + body, ""},
        {"-5\n" + body, ""},
        {std::to_string(body.size()), ""}, // no line feed
        {emlx(message("SUBJECT: Shouting\n", "x")), "Shouting"},
        {emlx(message("Subject: \n", "x")), ""},
        {emlx(message("", "x")), ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto path = tree.file("m" + std::to_string(i) + ".emlx", cases[i].file);
        const auto loaded = emlxParse::load(path, false);
        // A refused file yields null, which becomes the empty string before the comparison.
        EXPECT_EQ(loaded ? loaded->header().subject : "", cases[i].subject) << cases[i].file;
    }

    const auto loaded = emlxParse::load(tree.file("a.emlx", emlx(body)), false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->header().from, "Ann <ann@example.org>");
    EXPECT_EQ(loaded->header().to, "bob@example.org");
    EXPECT_EQ(loaded->header().displayName(), "Alpha report");
    EXPECT_EQ(loaded->header().addFields.front(), (std::pair<std::string, std::string>{"From", "Ann <ann@example.org>"}));
    // With true the load stops at the headers: there is one text fewer, the plain-text body that
    // message() writes. A caller that wants to search the body has to pass false.
    const auto headerOnly = emlxParse::load(tree.path("a.emlx"), true);
    ASSERT_TRUE(headerOnly);
    EXPECT_EQ(headerOnly->textContent().size(), loaded->textContent().size() - 1);
    EXPECT_TRUE(emlxParse::load(tree.file("plain", "Subject: x\n\ny\n"), false)); // no From or To

    using W = std::vector<std::string>;
    struct Words {
        W words;
        bool found;
    };
    // Subject and body are both searched, ignoring case: alpha comes from one, BETA from the
    // other. A repeated word asks for nothing extra, and an empty list is found. The last case
    // would need the end of "Alpha report" joined to the start of "the beta figures".
    for (const auto& c : std::vector<Words>{{{"alpha", "BETA"}, true},
                                            {{"alpha", "gamma"}, false},
                                            {{"beta", "beta"}, true},
                                            {{}, true},
                                            {{"reportthe"}, false}}) { // not across two texts
        EXPECT_EQ(loaded->search(c.words), c.found) << ::testing::PrintToString(c.words);
        EXPECT_EQ(emlxParse::fileContainsWords(tree.path("a.emlx"), c.words), c.found);
    }
}

TEST_F(MailFiles, PartsCharsetsAndHTML)
{
    // The nested boundary b2 differs from b1, so closing it returns to the outer level and the
    // parts after it are still read; the word tail in the last part proves that. The first part
    // needs two steps, quoted-printable and then Latin-1: =E8 becomes è.
    const std::string mime =
        "Subject: =?UTF-8?B?Q2Fmw6kgbWVldGluZw==?=\n" // "Café meeting"
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n"
        "--b1\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
        "cr=E8me br=FBl=E9e\n"
        "--b1\nContent-Type: multipart/alternative; boundary=\"b2\"\n\n"
        "--b2\nContent-Type: text/html; charset=utf-8\n\n"
        "<!DOCTYPE html><html><body><p class=\"hidden-token\">visible words</p></body></html>\n"
        "--b2--\n"
        "--b1\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: x-unknown\n\nsecret\n"
        "--b1\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\nc2VjcmV0Mg==\n"
        "--b1\nContent-Type: text/plain; charset=utf-8\n\nwrong \xE9 bytes and tail\n"
        "--b1--\n";
    const auto path = tree.file("cur/1.eml", mime);
    struct Case {
        std::string word;
        bool found;
    };
    for (const auto& c : std::vector<Case>{
             {"café", true},           // an encoded word in the subject
             {"crème brûlée", true},   // a Latin-1 body
             {"visible words", true},  // an HTML body's text, however the page begins
             {"hidden-token", false},  // HTML markup is not text
             {"secret", false},        // an unknown transfer encoding
             {"secret2", false},       // not a text part
             {"tail", true},           // bytes wrong for the charset spoil nothing else
         })
        EXPECT_EQ(emlxParse::fileContainsWords(path, {c.word}), c.found) << c.word;

    // A message that is one HTML page, read through the HTML module.
    const auto page =
        tree.file("cur/2.eml", "Subject: Invitation\nMIME-Version: 1.0\n"
                               "Content-Type: text/html; charset=utf-8\n\n"
                               "<html><head><style>.x { color: crimson }</style></head><body>"
                               "<a href=\"https://example.org/rsvp\" title=\"tooltip\">Dinner</a>"
                               " at <b>eight</b></body></html>\n");
    // Text split by tags is joined before matching: Dinner sits in a link and eight in a bold
    // element, yet "dinner at eight" is one match. The words that must miss do occur in the page's
    // source.
    for (const auto& c : std::vector<Case>{{"dinner", true},
                                           {"dinner at eight", true},
                                           {"rsvp", false},     // an attribute's value
                                           {"tooltip", false},  // another one
                                           {"body", false},     // a tag
                                           {"crimson", false}}) // a style
        EXPECT_EQ(emlxParse::fileContainsWords(page, {c.word}), c.found) << c.word;
    // A module that is not there: no reader (and one log line), so the markup would be searched as text.
    EXPECT_FALSE(HTMLText::openModule({tree.path("missing.so")}));
    // Nor a mail reader: one log line, and no message is read.
    EXPECT_FALSE(MailMessages::openModule({tree.path("missing.so")}));
}

TEST_F(MailFiles, MboxFilesAndBadInput)
{
    const std::string mbox = "From ann@example.org Mon Jan  1 00:00:00 2024\n" + message("Subject: one\n", "apples") +
                             "\nFrom bob@example.org Mon Jan  1 00:00:00 2024\n" +
                             message("Subject: two\n", "pears and plums") +
                             "\nFrom cid@example.org Mon Jan  1 00:00:00 2024\n" +
                             message("Subject: three\n", "cherries");
    const auto path = tree.file("Inbox", mbox);
    EXPECT_TRUE(emlxParse::fileContainsWords(path, {"pears", "plums"}));
    EXPECT_TRUE(emlxParse::fileContainsWords(path, {"cherries"}));
    EXPECT_FALSE(emlxParse::fileContainsWords(path, {"apples", "pears"})); // in one message, not two
    EXPECT_EQ(emlxParse::load(path, true)->header().subject, "one");
    // Cut short inside the third message: the first two are still read.
    const auto cut = tree.file("Cut", mbox.substr(0, mbox.find("cherries") - 30));
    // The cut falls 30 bytes before cherries, inside the name of the third message's Content-Type
    // header, so that message has neither complete headers nor a body.
    EXPECT_TRUE(emlxParse::fileContainsWords(cut, {"plums"}));
    EXPECT_FALSE(emlxParse::fileContainsWords(cut, {"cherries"}));

    // Not mail, broken MIME, nothing at all, unreadable: no crash, not found.
    for (const std::string& bad : {std::string("\x00\x01\x02garbage", 10), std::string(""),
                                   std::string("Subject: x\nContent-Type: multipart/mixed; boundary=\"q\"\n\n--q\n"
                                               "Content-Type: text/plain\n\n"),
                                   std::string("Subject: y\nContent-Type: multipart/mixed\n\nno boundary\n")})
        EXPECT_FALSE(emlxParse::fileContainsWords(tree.file("bad", bad), {"word"}));
    EXPECT_FALSE(emlxParse::fileContainsWords(tree.path("missing"), {"word"}));

    // A large attachment is not decoded; a large text part is passed over; the rest is searched.
    const std::string big(100 * 1024 * 1024, 'A');
    const std::string longText(33 * 1024 * 1024, 'a'); // just above what a text part may hold
    std::ofstream out(tree.path("large"), std::ios::binary);
    out << "Subject: large\nContent-Type: multipart/mixed; boundary=\"z\"\n\n--z\nContent-Type: text/plain\n\n"
           "needle\n--z\nContent-Type: application/zip\nContent-Transfer-Encoding: base64\n\n"
        << big << "\n--z\nContent-Type: text/plain\n\n" << longText << " hay\n--z--\n";
    // The stream must be closed before the search: text still in its buffer would be missing from
    // the file, and the check that hay is absent could pass for the wrong reason.
    out.close();
    EXPECT_TRUE(emlxParse::fileContainsWords(tree.path("large"), {"needle"}));
    EXPECT_FALSE(emlxParse::fileContainsWords(tree.path("large"), {"hay"}));
}

// A mail folder with Maildir, mbox and ".emlx" messages and what mail programs keep beside them.
class MailSearch : public MailFiles {
  protected:
    // The files separate listing from matching. Those under tmp, MailData and .hidden, the .msf
    // file and the upper-case .EMLX hold both words and must not be listed. Maildir/new is listed
    // but lacks invoice, so it falls to the verdict. The other four listed files hold both words,
    // in the body or across subject and body.
    void SetUp() override
    {
        tree.file("Mail/Maildir/cur/1700000000.1.host:2,S", message("Subject: invoice\n", "march invoice"));
        tree.file("Mail/Maildir/new/1700000001.2.host", message("Subject: hello\n", "march"));
        tree.file("Mail/Maildir/tmp/1700000002.3.host", message("Subject: invoice\n", "march invoice"));
        tree.file("Mail/Local Folders/Archive", "From a Mon Jan  1 00:00:00 2024\n" +
                                                    message("Subject: old\n", "invoice from march"));
        tree.file("Mail/Local Folders/Archive.msf", "invoice march");
        tree.file("Mail/Apple/1234.emlx", emlx(message("Subject: invoice\n", "march")));
        tree.file("Mail/Apple/1235.partial.emlx", emlx(message("Subject: partial\n", "invoice march")));
        tree.file("Mail/Apple/1236.EMLX", emlx(message("Subject: invoice\n", "march")));
        tree.file("Mail/MailData/9.emlx", emlx(message("Subject: invoice\n", "march")));
        tree.file("Mail/.hidden/8.emlx", emlx(message("Subject: invoice\n", "march")));
        DefaultsStore::standard().set(MailSearchDataSource::mailFolderKey, tree.path("Mail") + "/");
        DefaultsStore::standard().removeObject(MailSearchDataSource::adviceShownKey);
    }
    // The alert callback may capture a local counter of the test that set it, so it has to be
    // dropped here; a later call would write to a variable that is gone.
    void TearDown() override
    {
        DefaultsStore::standard().removeObject(MailSearchDataSource::mailFolderKey);
        DefaultsStore::standard().removeObject(MailSearchDataSource::adviceShownKey);
        MailSearchDataSource::setNoMailAccessAlert({});
    }
    // What the query's source lists and what the command's verdict keeps, paths within the mail folder.
    std::pair<std::vector<std::string>, std::vector<std::string>> search(const std::string& text)
    {
        const SearchQuery query(text);
        const auto command = query.parsed().findCommand<MailSearchCommand>();
        if (!command)
            return {};
        CollectingSearchDataSourceDelegate handler(false, [] { return false; });
        command->suppliedDataSources().front()->search(query, handler);
        std::vector<std::string> listed, kept;
        for (auto result : handler.results()) {
            EXPECT_TRUE(result.ignoreSearchLocation);
            // The extra one skips the slash after the folder: with a folder path of 10 characters
            // the name starts at index 11.
            const auto name = result.path.substr(tree.path("Mail").size() + 1);
            listed.push_back(name);
            if (command->commandImpApply(result, nullptr, query.parsed()) == CommandApplyResult::accept)
                kept.push_back(name);
        }
        // The order of a directory listing is the file system's, so both lists are sorted before
        // they are compared.
        std::sort(listed.begin(), listed.end());
        std::sort(kept.begin(), kept.end());
        return {listed, kept};
    }
};

TEST_F(MailSearch, ListsMessageFilesAndKeepsThoseWithEveryWord)
{
    using V = std::vector<std::string>;
    // The text is split at commas and the pieces are not trimmed. A body that begins with march,
    // as in Apple/1234.emlx, has no blank before the word and fails; "invoice march" and "invoice
    // from march" pass.
    const auto [listed, kept] = search(": mailsearch \"invoice, march\"");
    EXPECT_EQ(listed, (V{"Apple/1234.emlx", "Apple/1235.partial.emlx", "Local Folders/Archive",
                         "Maildir/cur/1700000000.1.host:2,S", "Maildir/new/1700000001.2.host"}));
    EXPECT_EQ(kept, (V{"Apple/1235.partial.emlx", "Local Folders/Archive"})); // " march" with its space
    // The words may lie in different texts of one message: Apple/1234.emlx has invoice in its
    // subject and march in its body.
    EXPECT_EQ(search(": mailsearch \"invoice,march\"").second,
              (V{"Apple/1234.emlx", "Apple/1235.partial.emlx", "Local Folders/Archive",
                 "Maildir/cur/1700000000.1.host:2,S"}));

    // The empty piece between the commas is dropped from the words, but the command keeps the text
    // as typed for writing the query out again.
    const SearchQuery query(": mailsearch \"a,,b\"");
    const auto command = query.parsed().findCommand<MailSearchCommand>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->wordsToSearchFor(), (V{"a", "b"}));
    EXPECT_EQ(command->commandToString(), "mailsearch \"a,,b\"");
    EXPECT_TRUE(command->commandStopsWordBasedSearches());
    SearchResult other({.supplier = SearchResultSupplier::fileSystem, .path = tree.path("Mail/Apple/1234.emlx")});
    EXPECT_EQ(command->commandImpApply(other, nullptr, query.parsed()), CommandApplyResult::exclude);
    const auto copy = std::dynamic_pointer_cast<MailSearchCommand>(command->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->content(), "a,,b");
    EXPECT_NE(copy->id(), command->id());
    EXPECT_NE(copy->suppliedDataSources().front(), command->suppliedDataSources().front());

    // The map gives a field the index of its value: from = 1 picks the second value, Ann. A field
    // that is not in the map, here to, stays empty. The content is lowered to x, while from keeps
    // its capital.
    const auto withFrom = std::dynamic_pointer_cast<MailSearchCommand>(
        MailSearchCommandFactory().create("mailSearch", {SentenceWords("X")[0], SentenceWords("Ann")[0]}, {{"from", "1"}}));
    ASSERT_TRUE(withFrom);
    EXPECT_EQ(withFrom->content(), "x");
    EXPECT_EQ(withFrom->from, "Ann");
    EXPECT_EQ(withFrom->to, "");
}

TEST_F(MailSearch, AdviceWhenNoMailFolderUntilTurnedOff)
{
    // The alert arrives through the main queue, not inside the search, so the loop must exist
    // before the first search and be run before the counter is read.
    test::ScopedRunLoop mainQueue;
    int shown = 0;
    MailSearchDataSource::setNoMailAccessAlert([&] { ++shown; });
    DefaultsStore::standard().removeObject(MailSearchDataSource::mailFolderKey);
    EXPECT_EQ(search(": mailsearch \"invoice\"").first, std::vector<std::string>{});
    search(": mailsearch \",\""); // no words: no advice
    // The queue is run once for both searches, so a count of 1 means the one without words added
    // nothing.
    mainQueue.loop->runUntilIdle();
    EXPECT_EQ(shown, 1);
    // A folder without messages counts like no folder, and the advice comes again: one showing
    // does not silence it, the flag set below does.
    DefaultsStore::standard().set(MailSearchDataSource::mailFolderKey, tree.folder("Empty"));
    search(": mailsearch \"invoice\"");
    mainQueue.loop->runUntilIdle();
    EXPECT_EQ(shown, 2);
    DefaultsStore::standard().set(MailSearchDataSource::adviceShownKey, true);
    search(": mailsearch \"invoice\"");
    mainQueue.loop->runUntilIdle();
    EXPECT_EQ(shown, 2);
}

} // namespace
} // namespace tarnivo
