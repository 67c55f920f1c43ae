#pragma once

#include "platform/metadata/MetadataValue.h"

#include <map>
#include <string>

namespace tarnivo {

// Attribute names of index items that the layer fills for every result.
namespace MetadataAttribute {
inline const std::string path = "kMDItemPath";
inline const std::string fsName = "kMDItemFSName";
inline const std::string fsSize = "kMDItemFSSize";
inline const std::string fsCreationDate = "kMDItemFSCreationDate";
inline const std::string fsContentChangeDate = "kMDItemFSContentChangeDate";
inline const std::string lastUsedDate = "kMDItemLastUsedDate";
inline const std::string contentType = "kMDItemContentType";
inline const std::string userTags = "kMDItemUserTags";
} // namespace MetadataAttribute

// One item a metadata query found: its typed attribute values and whether it is a folder.
class MetadataItem : public MetadataAttributeSource {
  public:
    MetadataItem() = default;
    MetadataItem(std::map<std::string, MetadataValue> attributes, bool isFolder)
        : attributes_(std::move(attributes)), isFolder_(isFolder)
    {
    }

    const MetadataValue* valueForAttribute(const std::string& attribute) const override
    {
        auto it = attributes_.find(attribute);
        return it == attributes_.end() ? nullptr : &it->second;
    }

    // The value when the item has the attribute with that type, else nullptr.
    template <typename T> const T* value(const std::string& attribute) const
    {
        const MetadataValue* v = valueForAttribute(attribute);
        return v ? std::get_if<T>(v) : nullptr;
    }

    const std::map<std::string, MetadataValue>& attributes() const { return attributes_; }
    bool isFolder() const { return isFolder_; }

    bool operator==(const MetadataItem& other) const
    {
        return isFolder_ == other.isFolder_ && attributes_ == other.attributes_;
    }

  private:
    std::map<std::string, MetadataValue> attributes_;
    bool isFolder_ = false;
};

} // namespace tarnivo
