#include "biquad.h"

namespace meter {

std::vector<Coefficients> butterworth(int order, double cornerHz, double rate, bool highPass)
{
    const double w = 2 * std::numbers::pi * cornerHz;
    std::vector<Coefficients> sections;
    for (int k = 0; k < order / 2; ++k) {
        // Pole pairs of the normalised Butterworth polynomial: s² + 2 sin θ s + 1.
        const double theta = std::numbers::pi * (2 * k + 1) / (2 * order);
        const double damping = 2 * std::sin(theta);
        AnalogSection s{{0, 0, w * w}, {1, damping * w, w * w}};
        if (highPass)
            s.b = {1, 0, 0};
        sections.push_back(bilinear(s, rate, cornerHz));
    }
    return sections;
}

} // namespace meter
