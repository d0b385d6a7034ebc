// Wine runs Windows programs only: nothing to do here.
#include "editor/WineRepaints.h"

namespace qn
{
struct WineRepaints::Painter
{
};

WineRepaints::WineRepaints() = default;
WineRepaints::~WineRepaints() = default;
} // namespace qn
