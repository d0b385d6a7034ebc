#pragma once

#include <memory>

namespace qn
{
// Under Wine, the framework's Windows windows wait for a vertical blank before they paint, and
// Wine never signals one: a window paints once and never again. While one of these lives, the
// process's windows paint what is pending on a timer, only where Wine runs; on a real Windows
// machine and elsewhere it does nothing. Message thread only.
class WineRepaints
{
public:
    WineRepaints();
    ~WineRepaints();
    WineRepaints (const WineRepaints&) = delete;
    WineRepaints& operator= (const WineRepaints&) = delete;

private:
    struct Painter;
    std::shared_ptr<Painter> painter;
};
} // namespace qn
