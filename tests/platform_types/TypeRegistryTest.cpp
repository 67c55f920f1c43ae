/*
 * Checks how file extensions, MIME types and file contents lead to type identifiers, and which
 * other types those conform to. All tests read one shared registry through a const reference. The
 * first examines the entries of typeTable() for consistency, the next ones look up extensions,
 * declarations and conforming types, and the last types real items in a temporary tree. Answers
 * come from the table or, for types known to the MIME database only, as dynamic identifiers
 * beginning with "dyn.".
 */
#include "platform/types/TypeRegistry.h"
#include "platform/types/TypeTable.h"
#include "tests/platform_fs/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace tarnivo {
namespace {

const TypeRegistry& registry = TypeRegistry::shared();

TEST(TypeRegistry, TableIsConsistent)
{
    // Every parent is declared, no identifier is declared twice, and the hierarchy has no cycle (a
    // cycle would make conformsTo recurse without end).
    std::set<std::string> seen;
    for (const auto& declared : typeTable()) {
        // insert reports false in `second` when the identifier was already there, which is how a
        // duplicate shows.
        EXPECT_TRUE(seen.insert(declared.identifier).second) << declared.identifier;
        EXPECT_TRUE(declared.ostypes.empty());
        for (const auto& parent : declared.conformsTo) {
            EXPECT_TRUE(registry.isDeclared(parent)) << declared.identifier << " -> " << parent;
            // Asking whether a parent leads back to its child finds longer loops too: with A under
            // B, B under C and C under A, the parent B reaches A through C.
            EXPECT_FALSE(registry.conformsTo(parent, declared.identifier)) << declared.identifier;
        }
        // Conformance is followed through all ancestors, so a type may sit any number of levels
        // below one of the two roots. One identifier is exempt.
        EXPECT_TRUE(registry.conformsTo(declared.identifier, "public.item") ||
                    registry.conformsTo(declared.identifier, "public.content") ||
                    declared.identifier == "com.apple.resolvable")
            << declared.identifier;
    }
}

TEST(TypeRegistry, FromExtension)
{
    struct Case {
        std::string extension;
        std::optional<std::string> type;
        std::vector<std::string> conformsTo, doesNotConformTo;
        std::optional<std::string> description;
    };
    // An empty type means that no identifier is expected, and an empty description that some
    // description must exist, whatever its text. The types not conformed to are near misses: HTML
    // is text but not plain text, and a tgz is an archive but not a tar archive.
    const std::vector<Case> cases = {
        {"md", "net.daringfireball.markdown", {"public.plain-text", "public.text"}, {}, "Markdown document"},
        {"txt", "public.plain-text", {"public.text", "public.data"}, {"public.source-code"}, "plain text"},
        {"TXT", "public.plain-text", {}, {}, "plain text"},
        {"html", "public.html", {"public.text"}, {"public.plain-text"}, "HTML text"},
        {"xml", "public.xml", {"public.text"}, {"public.plain-text"}, "XML text"},
        {"rtf", "public.rtf", {"public.text"}, {"public.plain-text"}, {}},
        {"json", "public.json", {"public.text"}, {"public.plain-text"}, {}},
        {"cpp", "public.c-plus-plus-source", {"public.source-code", "public.plain-text"}, {}, {}},
        {"pch", "public.precompiled-c-header", {"public.plain-text"}, {}, {}},
        {"jpg", "public.jpeg", {"public.image", "public.data", "public.content"}, {"public.text"}, "JPEG image"},
        {"mp4", "public.mpeg-4", {"public.movie"}, {"public.video"}, {}},
        {"pdf", "com.adobe.pdf", {"public.data"}, {"public.text"}, "PDF document"},
        {"tar", "public.tar-archive", {"public.archive"}, {}, {}},
        {"tgz", "org.gnu.gnu-zip-tar-archive", {"public.archive"}, {"public.tar-archive"}, {}},
        {"docx", "org.openxmlformats.wordprocessingml.document", {"public.composite-content"}, {"public.zip-archive"}, {}},
        {"app", "com.apple.application-bundle", {"com.apple.application", "public.directory"}, {"public.data"}, {}},
        // Known to the MIME database only: a dynamic type with its description from there.
        {"blend", "dyn.application/x-blender", {"public.data", "public.item"}, {"public.content"}, {}},
        {"qqq7", {}, {}, {}, {}},
        {"", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        auto type = registry.preferredIdentifierForExtension(c.extension);
        EXPECT_EQ(type, c.type);
        // "qqq7" and the empty extension end here; the checks below dereference the type.
        if (!type)
            continue;
        for (const auto& parent : c.conformsTo)
            EXPECT_TRUE(registry.conformsTo(*type, parent)) << parent;
        for (const auto& parent : c.doesNotConformTo)
            EXPECT_FALSE(registry.conformsTo(*type, parent)) << parent;
        if (c.description)
            EXPECT_EQ(registry.description(*type), c.description);
        else
            EXPECT_TRUE(registry.description(*type).has_value());
    }
}

TEST(TypeRegistry, ConformingToNarrowsTheAnswer)
{
    EXPECT_EQ(registry.preferredIdentifierForExtension("pdf", "public.data"), "com.adobe.pdf");
    // The second argument filters the answer: an application bundle is a directory and not data,
    // so nothing is left for "app".
    EXPECT_EQ(registry.preferredIdentifierForExtension("app", "public.data"), std::nullopt);
    // A slash cannot be part of an extension, so this gives no type, not even a dynamic one.
    EXPECT_EQ(registry.preferredIdentifierForExtension("a/b"), std::nullopt);
}

TEST(TypeRegistry, DeclarationsCarryTheirTags)
{
    auto pdf = registry.declaration("com.adobe.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->filenameExtensions, std::vector<std::string>{"pdf"});
    EXPECT_EQ(pdf->mimeTypes, std::vector<std::string>{"application/pdf"});
    EXPECT_FALSE(pdf->isDynamic);

    // A dynamic identifier is "dyn." followed by the MIME type, and a declaration can be had from
    // it: "dyn.application/x-blender" yields "application/x-blender" as its one MIME type.
    auto dynamic = registry.declaration("dyn.application/x-blender");
    ASSERT_TRUE(dynamic);
    EXPECT_TRUE(dynamic->isDynamic);
    EXPECT_EQ(dynamic->conformsTo, std::vector<std::string>{"public.data"});
    EXPECT_EQ(dynamic->mimeTypes, std::vector<std::string>{"application/x-blender"});
    // isDeclared tells whether a type is in the table, so it is false here although declaration()
    // just gave a result.
    EXPECT_FALSE(registry.isDeclared("dyn.application/x-blender"));

    EXPECT_EQ(registry.declaration("org.example.nothing"), std::nullopt);
    // An unknown identifier conforms to nothing, not even to the root public.item.
    EXPECT_FALSE(registry.conformsTo("org.example.nothing", "public.item"));
    // The generic MIME type for arbitrary bytes says nothing about the format and gets no dynamic
    // type.
    EXPECT_EQ(registry.preferredIdentifierForMimeType("application/octet-stream"), std::nullopt);
    EXPECT_EQ(registry.preferredIdentifierForMimeType("text/html"), "public.html");
}

TEST(TypeRegistry, IdentifiersConformingToFollowTableOrder)
{
    auto images = registry.identifiersConformingTo("public.image");
    ASSERT_FALSE(images.empty());
    // The order is the table's and not alphabetical: "public.png" would otherwise come before
    // "public.svg-image".
    EXPECT_EQ(images.front(), "public.svg-image");
    EXPECT_NE(std::ranges::find(images, "public.png"), images.end());
    EXPECT_EQ(std::ranges::find(images, "com.adobe.pdf"), images.end());
}

TEST(TypeRegistry, TypeOfFileByNameThenContents)
{
    testing::TempTree tree;
    // The length is needed because the data holds zero bytes: built from the plain literal, the
    // string would end after the 8 bytes of the signature and lose the header that follows.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        std::string path;
        std::optional<std::string> type;
    };
    // Contents decide only where the name gives no type: "picture" is found to be PNG, while empty
    // or unrecognized contents give public.data. For folders the extension counts only if its type
    // is a directory: "Tool.app" is a bundle, "photos.pdf" a plain folder. A link is typed as
    // itself and not as its target. The FIFO has no writer, so an ordinary blocking read of its
    // contents would not return.
    const std::vector<Case> cases = {
        {tree.file("notes.md", "# hi"), "net.daringfireball.markdown"},
        // The name wins over the contents when the name is known.
        {tree.file("picture.txt", png), "public.plain-text"},
        {tree.file("picture", png), "public.png"},
        {tree.file("page", "<!DOCTYPE html><html><body>x</body></html>"), "public.html"},
        {tree.file("script", "#!/bin/sh\necho hi\n"), "public.shell-script"},
        {tree.file("empty"), "public.data"},
        {tree.file("blob", std::string("\x01\x02\x03\xff\xfe", 5)), "public.data"},
        {tree.folder("Folder"), "public.folder"},
        {tree.folder("photos.pdf"), "public.folder"},
        {tree.folder("Tool.app"), "com.apple.application-bundle"},
        {tree.symlink("link.md", "notes.md"), "public.symlink"},
        {tree.fifo("pipe"), "public.item"},
        {tree.path("missing.md"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry.typeIdentifierOfFile(c.path), c.type) << c.path;
        // A file a listing found regular is typed alike without a stat.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(c.path)))
            EXPECT_EQ(registry.typeIdentifierOfRegularFile(c.path), c.type) << c.path;
    }
}

} // namespace
} // namespace tarnivo
