#include "engine/stream/StreamSource.h"

#include <mutex>
#include <unordered_set>

namespace qn
{
namespace
{
// The sources alive now. A source leaves it in its destructor, under the lock, so that one
// found here is at least still being destroyed: its weak reference then says it has gone.
struct Registry
{
    std::mutex lock;
    std::unordered_set<const StreamSource*> alive;
};

// Never destroyed: a source may outlive the statics (a host's plug-in freed at exit).
Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}
} // namespace

std::shared_ptr<const StreamSource> StreamSource::make (Description description)
{
    std::shared_ptr<StreamSource> source (new StreamSource (std::move (description)));
    auto& r = registry();
    const std::scoped_lock hold (r.lock);
    r.alive.insert (source.get());
    return source;
}

StreamSource::~StreamSource()
{
    auto& r = registry();
    const std::scoped_lock hold (r.lock);
    r.alive.erase (this);
}

std::shared_ptr<const StreamSource> StreamSource::find (const StreamSource* address)
{
    auto& r = registry();
    const std::scoped_lock hold (r.lock);
    if (r.alive.count (address) == 0)
        return nullptr;
    return address->weak_from_this().lock();
}
} // namespace qn
