#include "platform/metadata/NoMetadataIndex.h"

namespace tarnivo {

namespace {

class EmptyMetadataQuery final : public MetadataQuery {
  protected:
    void startGathering(const MetadataPredicate&, const std::vector<std::string>&) override
    {
        deliverResults({});
    }
    void stopGathering() override {}
};

} // namespace

std::shared_ptr<MetadataQuery> NoMetadataIndex::makeQuery()
{
    return std::make_shared<EmptyMetadataQuery>();
}

} // namespace tarnivo
