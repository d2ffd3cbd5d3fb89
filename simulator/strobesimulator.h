#pragma once

#include "kernel.h"
#include "light.h"
#include "polargrid.h"

#include <QImage>
#include <utility>
#include <vector>

namespace simulator {

// What the eye sees of a turning strobe disc under a lamp: the lit disc, turning clockwise
// as a platter seen from above, averaged over the eye's persistence. Works in the disc's
// polar form, where a turn is a shift along each row: each row is smeared once by one
// flash's light (redone only when the speed or the lamp changes), and a frame adds a few
// shifted copies of it, one per flash within the persistence.
class StrobeSimulator
{
public:
    // The eye's persistence: a frame averages the light of this many seconds before it, or
    // of one flash period under rarer flashes, so that a frame always holds a flash.
    static constexpr double kPersistence = 1.0 / 25;
    // The largest picture, in pixels square: one of 4096 needs about 530 MiB.
    static constexpr int kMaxSide = 4096;
    // Samples along every circle: enough for a ring of 1000 bands.
    static constexpr int kMinAngles = 4096;

    // The disc as drawn: a square picture, its disc inscribed, the platter's centre in the
    // middle. Returns false, keeping no disc, for one that is not square or too large, or
    // when there is not the memory for it.
    bool setDisc(const QImage &picture);
    bool hasDisc() const { return m_grid.side() > 0; }
    void setPlatterRpm(double rpm);
    double platterRpm() const { return m_rpm; }
    void setLight(const Light &light);
    const Light &light() const { return m_light; }

    // The picture at `seconds` after the disc stood as drawn, in `frame` (RGB32, the disc's
    // size; resized when it is not). A null frame when there is not the memory for it; the
    // smearing may throw std::bad_alloc.
    void render(double seconds, QImage &frame);
    QImage frame(double seconds);

    // The polar grid the frames are made on.
    const PolarGrid &grid() const { return m_grid; }

private:
    // Samples a smeared row runs on into its next turn.
    static constexpr int kRowPadding = 1024;

    void clearDisc();
    // The seconds a frame averages: the persistence, or one flash period when that is
    // longer, since a window without a flash would show the disc black between flashes.
    double eyeWindow() const;
    void smear();
    void sumSteadyFlashes();
    int smearedStride() const { return m_grid.angles() + kRowPadding; }

    PolarGrid m_grid;
    double m_rpm = 45;
    Light m_light;
    QImage m_still;             // the picture in grey, for the corners, which do not turn
    std::vector<float> m_plain; // each row's one grey level, or -1 for a row of several
    std::vector<int> m_busy;    // the rows of several levels, which the next four hold
    std::vector<std::vector<float>> m_polar; // the disc as drawn along them
    std::vector<float> m_sumLevel;           // the level a plain row of m_sum holds, or -1
    std::vector<float> m_smeared;            // each smeared by one flash, padded
    std::vector<float> m_sum;                // this frame's rows, one sample longer each
    std::vector<float> m_steady;             // the sum of the flashes every frame holds whole
    int m_steadyFlashes = 0;                 // how many: the 1st to this one before the newest
    std::vector<std::pair<int, float>> m_steadyTaps;
    std::vector<std::pair<int, float>> m_taps; // this frame's flashes: turn behind, share
    std::vector<double> m_scratch;
    bool m_smearStale = true;
};

} // namespace simulator
