import QtQuick
import Veldrin

// The lanes and input links under the graph's cards: lanes as rounded fills with their number, links as lines
// (routed ones along their six points, direct ones as a curve) ending in an arrowhead, reference links thinner and
// dashed, with the source port's name beside the line. It takes no pointer input.
Canvas {
    id: layer
    property var lanes: []
    property var edges: []
    enabled: false

    onLanesChanged: requestPaint()
    onEdgesChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        for (let i = 0; i < lanes.length; ++i) {
            const lane = lanes[i]
            ctx.fillStyle = Theme.C_0D1118
            ctx.strokeStyle = Theme.C_1C2431
            ctx.lineWidth = 1
            ctx.beginPath()
            ctx.roundedRect(lane.X, lane.Y, lane.Width, lane.Height, 12, 12)
            ctx.fill()
            ctx.stroke()
            ctx.fillStyle = Theme.C_5A6778
            ctx.font = "11px sans-serif"
            ctx.fillText(String(i + 1), lane.X + 6, lane.Y + 12)
        }
        for (const edge of edges) {
            const p = edge.Points
            ctx.strokeStyle = edge.Reference ? Theme.C_343E4B : Theme.C_4A5768
            ctx.lineWidth = edge.Reference ? 1.2 : 1.8
            ctx.setLineDash(edge.Reference ? [4, 3] : [])
            ctx.beginPath()
            ctx.moveTo(p[0], p[1])
            if (edge.Routed) {
                for (let k = 2; k < p.length; k += 2)
                    ctx.lineTo(p[k], p[k + 1])
            } else {
                const middle = (p[1] + p[3]) / 2
                ctx.bezierCurveTo(p[0], middle, p[2], middle, p[2], p[3])
            }
            ctx.stroke()
            ctx.setLineDash([])
            const ex = p[p.length - 2]
            const ey = p[p.length - 1]
            ctx.fillStyle = edge.Reference ? Theme.C_44505E : Theme.C_6B7A8F
            ctx.beginPath()
            ctx.moveTo(ex, ey)
            ctx.lineTo(ex - 4, ey - 7)
            ctx.lineTo(ex + 4, ey - 7)
            ctx.closePath()
            ctx.fill()
            if (edge.Port !== "") {
                ctx.font = "10px sans-serif"
                ctx.fillText(edge.Port, p[0] + 4, p[1] + 14)
            }
        }
    }
}
