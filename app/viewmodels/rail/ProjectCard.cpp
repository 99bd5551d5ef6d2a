#include "viewmodels/rail/ProjectCard.h"

namespace halvorn::app {

ProjectCard::ProjectCard(ProjectListing listing, QObject* parent) : QObject(parent), m_listing(std::move(listing)) {}

} // namespace halvorn::app
