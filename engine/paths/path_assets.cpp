#include "engine/paths/path_assets.h"

#include <algorithm>

int32_t Path_Count() { return 0; }

bool Path_IsValid(int32_t index) { return Path_Get(index) != nullptr; }

CPathAsset* Path_Get(int32_t) { return nullptr; }

const char* Path_GetName(int32_t) { return "<undefined>"; }

int32_t Path_FindByName(const char*) { return -1; }

int32_t Path_Add() { return -1; }

int32_t Path_Duplicate(int32_t) { return -1; }

bool Path_Assign(int32_t, int32_t) { return false; }

bool Path_Delete(int32_t) { return false; }

void CPathAsset::AddPoint(double x, double y, double speed) { m_points.push_back({x, y, speed}); }

void CPathAsset::InsertPoint(int32_t n, double x, double y, double speed)
{
    const int32_t at = std::clamp(n, 0, PointCount());
    m_points.insert(m_points.begin() + at, {x, y, speed});
}

void CPathAsset::ChangePoint(int32_t n, double x, double y, double speed)
{
    if (n >= 0 && n < PointCount())
        m_points[static_cast<size_t>(n)] = {x, y, speed};
}

void CPathAsset::DeletePoint(int32_t n)
{
    if (n >= 0 && n < PointCount())
        m_points.erase(m_points.begin() + n);
}

void CPathAsset::ClearPoints() { m_points.clear(); }

void CPathAsset::Append(const CPathAsset*) {}

void CPathAsset::Reverse() { std::reverse(m_points.begin(), m_points.end()); }

void CPathAsset::Mirror() {}

void CPathAsset::Flip() {}

void CPathAsset::Rotate(double) {}

void CPathAsset::Rescale(double, double) {}

void CPathAsset::Shift(double dx, double dy)
{
    for (PathPoint& point : m_points) {
        point.x += dx;
        point.y += dy;
    }
}

void CPathAsset::SetKind(int32_t kind) { m_kind = kind == 0 || kind == 1 ? kind : 0; }

void CPathAsset::SetClosed(bool closed) { m_closed = closed; }

void CPathAsset::SetPrecision(int32_t precision) { m_precision = std::clamp(precision, 0, 8); }

PathPoint CPathAsset::Point(int32_t n) const
{
    return n >= 0 && n < PointCount() ? m_points[static_cast<size_t>(n)] : PathPoint{};
}

double CPathAsset::XAt(double) const { return Point(0).x; }

double CPathAsset::YAt(double) const { return Point(0).y; }

double CPathAsset::SpeedAt(double) const { return Point(0).speed; }
