#include "content/Scrivlet.h"

#include <cerrno>

#include "platform/types/TypeRegistry.h"

namespace tarnivo {

std::optional<std::string> Scrivlet::typeForExtension(const std::string& extension)
{
    return TypeRegistry::shared().preferredIdentifierForExtension(extension, TypeIdentifier::data);
}

Result<std::string> Scrivlet::typeIdentifier(const std::filesystem::path& file)
{
    if (auto type = TypeRegistry::shared().typeIdentifierOfFile(file.string()))
        return *type;
    return Error::posix(ENOENT, "type of " + file.string());
}

bool Scrivlet::conformsToPlainText(const std::string& typeIdentifier)
{
    return TypeRegistry::shared().conformsTo(typeIdentifier, TypeIdentifier::plainText);
}

bool Scrivlet::conformsToImage(const std::string& typeIdentifier)
{
    return TypeRegistry::shared().conformsTo(typeIdentifier, TypeIdentifier::image);
}

} // namespace tarnivo
