#pragma once

#include "platform/metadata/MetadataIndex.h"

namespace tarnivo {

// A session without a metadata index: every query gathers nothing and finishes gathering at once.
class NoMetadataIndex : public MetadataIndex {
  public:
    bool hasIndex() const override { return false; }
    std::shared_ptr<MetadataQuery> makeQuery() override;
    std::optional<MetadataValue> valueOfFile(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
};

} // namespace tarnivo
