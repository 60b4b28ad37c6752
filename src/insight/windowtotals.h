#pragma once

// Running totals over a pass's entries and over idet's calls, so that any window's figures take
// two look-ups

#include "cadence/passframes.h"
#include "cadencecycle.h"
#include "idetframes.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

// Running totals over a pass's entries, so that any window's figures take two look-ups
struct Totals
{
    int entries = 0;
    int affinityEntries = 0;
    int strong = 0;
    int within = 0;
    int across = 0;
    int durations = 0;
    int steps32 = 0;
    int breaks = 0;
};

class PassTotals
{
public:
    explicit PassTotals(const PassFrames &pass)
        : m_entries(pass.entries())
    {
        m_totals.reserve(m_entries.size() + 1);
        Totals running;
        m_totals.push_back(running);
        int previousDuration = 0;
        for (const PullupEntry &entry : m_entries) {
            ++running.entries;
            if (entry.has(PullupEntry::HasAffinity)) {
                ++running.affinityEntries;
                running.within += entry.within;
                running.across += entry.across;
                if (entry.has(PullupEntry::StrongPair))
                    ++running.strong;
            }
            if (entry.duration > 0) {
                ++running.durations;
                if (isStep32(entry.duration, previousDuration))
                    ++running.steps32;
                previousDuration = entry.duration;
            }
            if (entry.has(PullupEntry::Break))
                ++running.breaks;
            m_totals.push_back(running);
        }
    }

    // The entries of frames [firstFrame, endFrame)
    std::pair<const PullupEntry *, const PullupEntry *> entriesBetween(
        int firstFrame, int endFrame) const
    {
        const PullupEntry *base = m_entries.data();
        return {base + indexOf(firstFrame), base + indexOf(endFrame)};
    }

    // The totals of the entries of frames [firstFrame, endFrame)
    Totals between(int firstFrame, int endFrame) const
    {
        const Totals &a = m_totals[indexOf(firstFrame)];
        const Totals &b = m_totals[indexOf(endFrame)];
        return {b.entries - a.entries, b.affinityEntries - a.affinityEntries, b.strong - a.strong,
            b.within - a.within, b.across - a.across, b.durations - a.durations,
            b.steps32 - a.steps32, b.breaks - a.breaks};
    }

private:
    size_t indexOf(int frame) const
    {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), frame,
            [](const PullupEntry &entry, int f) { return entry.frame < f; });
        return size_t(it - m_entries.begin());
    }

    const std::vector<PullupEntry> &m_entries;
    std::vector<Totals> m_totals;
};

inline double shareOf(int part, int whole)
{
    return whole > 0 ? double(part) / whole : 0.0;
}

// Running counts of idet's calls, frame by frame
class IdetTotals
{
public:
    struct Counts
    {
        int frames = 0;
        int interlaced = 0;
        int progressive = 0;
        int repeated = 0;
        int sureInterlaced = 0;
        int sureProgressive = 0;
    };

    explicit IdetTotals(const IdetFrames &idet)
        : m_frames(idet.frames())
    {
        m_totals.reserve(idet.frames().size() + 1);
        Counts running;
        m_totals.push_back(running);
        for (const IdetFrame &frame : idet.frames()) {
            ++running.frames;
            running.interlaced += frame.isInterlaced();
            running.progressive += frame.multiple == IdetCall::Progressive;
            running.repeated += frame.repeated != IdetRepeat::Neither;
            running.sureInterlaced += frame.isSurelyInterlaced();
            running.sureProgressive += frame.isSurelyProgressive();
            m_totals.push_back(running);
        }
    }

    Counts between(int firstFrame, int endFrame) const
    {
        const Counts &a = m_totals[indexOf(firstFrame)];
        const Counts &b = m_totals[indexOf(endFrame)];
        return {b.frames - a.frames, b.interlaced - a.interlaced, b.progressive - a.progressive,
            b.repeated - a.repeated, b.sureInterlaced - a.sureInterlaced,
            b.sureProgressive - a.sureProgressive};
    }

    // Whether the repeated fields of frames [firstFrame, endFrame) come one every 12 frames
    // or so, three or more of them: 24 frames a second carried in 50 fields. On smooth
    // pictures idet misses some: a step of twice or three times 12 is as regular.
    bool repeatsEveryTwelve(int firstFrame, int endFrame) const
    {
        QList<int> at;
        for (int frame = qMax(0, firstFrame); frame < endFrame && size_t(frame) < m_frames.size();
             ++frame) {
            if (m_frames[size_t(frame)].repeated != IdetRepeat::Neither)
                at.append(frame);
        }
        if (at.size() < 3)
            return false;
        int regular = 0;
        for (qsizetype i = 1; i < at.size(); ++i) {
            const int step = at[i] - at[i - 1];
            const int cycles = (step + 6) / 12;
            regular += cycles >= 1 && cycles <= 3 && std::abs(step - 12 * cycles) <= cycles;
        }
        return regular * 4 >= (at.size() - 1) * 3;
    }

private:
    size_t indexOf(int frame) const { return size_t(qBound(0, frame, int(m_totals.size()) - 1)); }

    const std::vector<IdetFrame> &m_frames;
    std::vector<Counts> m_totals;
};
