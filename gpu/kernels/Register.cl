// Stage 3's registration: proposed transforms scored together, one work item per proposal.

// Counts, for proposal i, the frame points that its similarity part lays within sqrt(tolerance2) of a reference
// point (each frame point once, at the first such reference point). Every item reads the same point lists.
__kernel void RansacScoreHypothesesKernel(__global const SimilarityTransform* hypotheses,
                                          __global const FloatPoint2D* framePoints,
                                          __global const FloatPoint2D* referencePoints, __global int* scores,
                                          int hypothesisCount, int frameCount, int referenceCount, float tolerance2) {
    const int index = (int)get_global_id(0);
    if (index >= hypothesisCount) {
        return;
    }
    const SimilarityTransform t = hypotheses[index];
    const float ar = (float)t.Ar;
    const float ai = (float)t.Ai;
    const float br = (float)t.Br;
    const float bi = (float)t.Bi;
    int count = 0;
    for (int f = 0; f < frameCount; ++f) {
        const float x = framePoints[f].X;
        const float y = framePoints[f].Y;
        const float mappedX = ar * x - ai * y + br;
        const float mappedY = ai * x + ar * y + bi;
        for (int r = 0; r < referenceCount; ++r) {
            const float dx = mappedX - referencePoints[r].X;
            const float dy = mappedY - referencePoints[r].Y;
            if (dx * dx + dy * dy <= tolerance2) {
                ++count;
                break;
            }
        }
    }
    scores[index] = count;
}
