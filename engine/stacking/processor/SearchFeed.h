#pragma once

#include <array>
#include <cstddef>

namespace halvorn {

// Rows handed to the lone-pixel search as it goes, so that a band of a frame is made, searched and used while its
// rows are still in the processor's cache. Before the search reads a row it calls Ready with that row: every row up
// to it must then hold its samples. After it has searched row y it calls Searched(y): rows up to y - step (the
// search's neighbour distance) are read by no later row's search, so the caller may change or use them. While a row
// is searched the processor fetches the rows in Upcoming (null for none, each at least as long as the searched rows)
// into its cache: the next Ready reads them there, and memory is read while the search computes rather than after.
class SearchFeed {
public:
    static constexpr std::size_t UpcomingRows = 3;

    virtual void Ready(int lastRow) = 0;
    virtual void Searched(int row) = 0;

    std::array<const float*, UpcomingRows> Upcoming{};

protected:
    SearchFeed() = default;
    SearchFeed(const SearchFeed&) = default;
    SearchFeed& operator=(const SearchFeed&) = default;
    ~SearchFeed() = default;
};

} // namespace halvorn
