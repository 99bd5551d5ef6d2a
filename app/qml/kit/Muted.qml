import Veldrin

// Secondary text ("muted").
VText {
    kind: "muted"
}
