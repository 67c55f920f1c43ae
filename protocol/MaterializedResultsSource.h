#pragma once

#include "protocol/SearchDataSource.h"

namespace tarnivo {

// Stands as the source of results collected earlier when they are handed to the filter; searches nothing.
class MaterializedResultsSource : public SearchDataSource {
  public:
    explicit MaterializedResultsSource(SearchResultSupplier type) : supplier(type) {}

    std::string debugDescription() const override
    {
        return "MaterializedResultsSource(" + std::string(supplierName(supplier)) + ")";
    }
    SearchResultSupplier type() const override { return supplier; }
    void search(const SearchQuery&, SearchDataSourceDelegate&) override {}
    void searchShouldStop() override {}

  private:
    SearchResultSupplier supplier;
};

} // namespace tarnivo
