/*
 * Checks the table of command factories that LanguageParse keeps: its order, the names each entry
 * owns, lookup by name and replacement of an entry. The tests read the table through factories()
 * and findFactory(), and one of them swaps an entry through registerFactory, so it has to put the
 * original back before it ends.
 */
#include "query/LanguageParse.h"
#include "query/PendingCommandFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tarnivo {

TEST(FactoryRegistry, HoldsTheCommandNamesInOrder)
{
    const auto factories = LanguageParse::factories();
    // Must hold before the loop below indexes the table, which would otherwise run past its end.
    ASSERT_EQ(factories->size(), 27u);
    // Compared position by position, so adding or moving a factory means changing this list and
    // the counts of 27 and 61 as well. The empty entry at index 2 only keeps the later positions
    // aligned.
    const std::vector<std::vector<std::string>> firstNames = {
        {"caseSensitive"},
        {"textContent"},
        {},
        {"excludingFolder"},
        {"extension", "extensionNot"},
        {"exact"},
        {"isFile", "isFolder"},
        {"ImageVision", "ImageVisionAllItems"},
        {"inside"},
        {"remembered", "rememberedShallow"},
        {"label", "labelExcluding"},
        {"locked", "lockedExcluding"},
        {"nameMaxLength", "nameMinLength"},
        {"mailSearch"},
        {"pathMaxLength", "pathMinLength"},
        {"maxDepth"},
        {"regex", "regexNot"},
        {"scriptCommand"},
        {"filesBiggerThan", "filesSmallerThan", "filesEqualTo", "filesExactlyEqualTo"},
        {"listGames", "listApps"},
        {"showAllFiles"},
        {"showInvisibleItems"},
        {"spotlightMetadata"},
        {"author"},
        {"spotlightUserQuery"},
        {"uti"},
        {"wholeWords"}};
    for (std::size_t i = 0; i < firstNames.size(); ++i) {
        if (i == 2) {
            EXPECT_EQ((*factories)[i]->commandNames().size(), 22u); // the date commands, in no fixed order
            continue;
        }
        EXPECT_EQ((*factories)[i]->commandNames(), firstNames[i]) << i;
    }
}

TEST(FactoryRegistry, EveryNameHasExactlyOneFactory)
{
    const auto factories = LanguageParse::factories();
    std::map<std::string, int> owners;
    for (const auto& f : *factories)
        for (const auto& name : f->commandNames())
            ++owners[name];
    // The 22 date names plus the 39 listed in the test above.
    EXPECT_EQ(owners.size(), 61u);
    for (const auto& [name, count] : owners) {
        EXPECT_EQ(count, 1) << name;
        const auto factory = LanguageParse::findFactory(name);
        ASSERT_TRUE(factory) << name;
        EXPECT_TRUE(factory->implementsCommand(name));
        // Asks the other factories directly, which catches one that answers to a name it does not
        // list in commandNames().
        for (const auto& other : *factories)
            if (other != factory) {
                EXPECT_FALSE(other->implementsCommand(name)) << name;
            }
    }
    // Lookup counts letter case, so caseSensitive and maxDepth are not found under these
    // spellings.
    EXPECT_FALSE(LanguageParse::findFactory("CaseSensitive"));
    EXPECT_FALSE(LanguageParse::findFactory("maxdepth"));
    EXPECT_FALSE(LanguageParse::findFactory("noSuchCommand"));
}

TEST(FactoryRegistry, RegistrationReplacesTheEntryWithTheSameNames)
{
    const auto original = (*LanguageParse::factories())[2];
    auto names = original->commandNames();
    // Reversed to show that an entry is matched by its set of names, whatever their order.
    std::reverse(names.begin(), names.end());
    const auto replacement = std::make_shared<PendingCommandFactory>("DateCommandCreator", names);
    EXPECT_TRUE(LanguageParse::registerFactory(replacement));
    EXPECT_EQ((*LanguageParse::factories())[2], replacement);
    EXPECT_EQ(LanguageParse::findFactory("dayMonth"), replacement);
    EXPECT_EQ(LanguageParse::factories()->size(), 27u);
    // Sharing only some names is refused: this one has uti but also x, and accepting it would
    // leave uti with two owners or drop names from the table.
    EXPECT_FALSE(LanguageParse::registerFactory(
        std::make_shared<PendingCommandFactory>("X", std::vector<std::string>{"uti", "x"})));
    EXPECT_FALSE(LanguageParse::registerFactory(nullptr));
    // The registry is shared by every test of the program.
    EXPECT_TRUE(LanguageParse::registerFactory(original));
}

TEST(FactoryRegistry, PendingEntriesMakeNoCommand)
{
    const PendingCommandFactory pending("UTICommandFactory", {"uti"});
    EXPECT_TRUE(pending.implementsCommand("uti"));
    EXPECT_FALSE(pending.implementsCommand("UTI"));
    // A pending entry claims its name but makes null even for it, so a factory that was found does
    // not guarantee a command.
    EXPECT_EQ(pending.create("uti", {std::string("pdf")}, {}), nullptr);
}

} // namespace tarnivo
