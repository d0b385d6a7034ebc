#pragma once

namespace qn
{
// The two channels of one output bus in the host's buffer; null where the host gave none.
struct StereoOut
{
    float* left = nullptr;
    float* right = nullptr;
};
} // namespace qn
