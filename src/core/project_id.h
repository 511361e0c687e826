#pragma once
// The two rules by which a project id (a decimal text read as a number)
// counts as a project. Ids below them stand for the chooser's placeholder
// items and the server's own entries.
namespace lanxi {

inline constexpr int kLowestProjectId = 1000;

// Taking and polling numbers, reuse and favourites act on ids of at least 1000.
constexpr bool CountsAsProject(int id) { return id >= kLowestProjectId; }

// The numbers list's popup and its single-row copy commands act only above 1000.
constexpr bool OffersNumberCommands(int id) { return id > kLowestProjectId; }

}  // namespace lanxi
