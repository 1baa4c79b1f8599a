// The path table and its path assets (CPathAsset): the paths that
// instances follow, planners write into and the path built-ins make and
// edit. A path has control points, a kind (0 straight lines, 1 smooth
// curve), a closed flag and a precision.
// Least form: no path asset is loaded or made yet, so there are no path
// slots, no index names a path, and nothing can make one: Path_Add and
// Path_Duplicate give -1, Path_Assign and Path_Delete false. CPathAsset
// keeps its point list and settings; the geometry that the path assets
// bring (the computed path, its length and sampling, mirroring, flipping,
// rotating and rescaling about the path's centre, appending) does nothing
// yet: the length stays 0 and a sample answers the first control point
// (0, 0, speed 1 with none).
// May call: nothing.
#pragma once

#include <cstdint>
#include <vector>

class CPathAsset;

// The number of path slots (none yet).
int32_t Path_Count();
// Whether index names a path.
bool Path_IsValid(int32_t index);
// The path in the slot, or null.
CPathAsset* Path_Get(int32_t index);
// The path's name, or "<undefined>" when the index names none.
const char* Path_GetName(int32_t index);
// The first filled slot with exactly this name, or -1.
int32_t Path_FindByName(const char* name);

// A new empty path named "__newpath<index>"; its index, -1 when none can be
// made.
int32_t Path_Add();
// A copy of the path in a new last slot named "__newpath<index>"; its
// index, -1 for a missing path.
int32_t Path_Duplicate(int32_t index);
// Copies source over target (an empty target slot gets a new path first);
// false for indices outside the table or a missing source. Equal indices
// are reported as a run-time error.
bool Path_Assign(int32_t target, int32_t source);
// Frees the path and its name and empties the slot; false when none was
// there.
bool Path_Delete(int32_t index);

struct PathPoint {
    double x = 0.0;
    double y = 0.0;
    double speed = 1.0;
};

class CPathAsset {
public:
    // Each edit recomputes the path.
    void AddPoint(double x, double y, double speed);
    void InsertPoint(int32_t n, double x, double y, double speed);
    void ChangePoint(int32_t n, double x, double y, double speed);
    void DeletePoint(int32_t n);
    void ClearPoints();
    void Append(const CPathAsset* other);
    void Reverse();
    void Mirror();
    void Flip();
    void Rotate(double angle);
    void Rescale(double xScale, double yScale);
    void Shift(double dx, double dy);
    // 0 or 1 kept; any other kind becomes 0.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Clamped to 0 to 8.
    void SetPrecision(int32_t precision);

    int32_t Kind() const { return m_kind; }
    bool Closed() const { return m_closed; }
    int32_t Precision() const { return m_precision; }
    int32_t PointCount() const { return static_cast<int32_t>(m_points.size()); }
    // Control point n; (0, 0, speed 1) outside the points.
    PathPoint Point(int32_t n) const;
    // The position, and the speed there, at a fraction of the length
    // (0 start, 1 end).
    double XAt(double position) const;
    double YAt(double position) const;
    double SpeedAt(double position) const;
    double Length() const { return m_length; }

private:
    std::vector<PathPoint> m_points;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    double m_length = 0.0;
};
