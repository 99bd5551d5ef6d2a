"""Turns a constellation's stick figure, a list of lines between stars, into as few polylines as can draw it: a
polyline may run back over lines it has already drawn to reach the next branch, so a connected figure is one path."""

import collections


def Polylines(segments):
    """Star paths that together draw every segment (pairs of star ids), in a stable order.

    Every segment, in either direction, is tried as the start; from there segments are taken greedily: first one
    that continues from the current end, else the one whose nearer star is the fewest drawn lines away (walked back
    along them), else a new path starts with the next segment not yet drawn. The start giving the fewest points
    wins, the earliest among equals.
    """
    unique = []
    for a, b in segments:
        if a != b and (a, b) not in unique and (b, a) not in unique:
            unique.append((a, b))
    best = None
    for index, (a, b) in enumerate(unique):
        for start in ((a, b), (b, a)):
            paths = _GreedyPaths([start] + unique[:index] + unique[index + 1:])
            if best is None or sum(map(len, paths)) < sum(map(len, best)):
                best = paths
    return best or []


def _GreedyPaths(pending):
    pending = list(pending)
    paths = []
    while pending:
        first = pending.pop(0)
        path = [first[0], first[1]]
        drawn = collections.defaultdict(set)
        _Draw(drawn, first)
        while pending:
            step = _NextStep(pending, drawn, path[-1])
            if step is None:
                break
            index, detour, end = step
            a, b = pending.pop(index)
            path += detour
            path.append(b if end == a else a)
            _Draw(drawn, (a, b))
        paths.append(path)
    return paths


def _Draw(drawn, segment):
    a, b = segment
    drawn[a].add(b)
    drawn[b].add(a)


def _NextStep(pending, drawn, current):
    """(index of the segment, stars walked back to reach it, its star reached first), or None when no pending
    segment touches what is drawn."""
    distances, previous = _WalkBack(drawn, current)
    best = None
    for index, (a, b) in enumerate(pending):
        for end in (a, b):
            if end in distances and (best is None or distances[end] < best[0]):
                best = (distances[end], index, end)
    if best is None:
        return None
    _, index, end = best
    detour = []
    star = end
    while star != current:
        detour.append(star)
        star = previous[star]
    detour.reverse()
    return index, detour, end


def _WalkBack(drawn, start):
    """Breadth-first distances over drawn lines from the start, with each star's predecessor."""
    distances, previous = {start: 0}, {}
    queue = collections.deque([start])
    while queue:
        star = queue.popleft()
        for neighbour in sorted(drawn[star]):
            if neighbour not in distances:
                distances[neighbour] = distances[star] + 1
                previous[neighbour] = star
                queue.append(neighbour)
    return distances, previous
