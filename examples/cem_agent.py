"""An agent for QOLT in numpy alone: the cross-entropy method on a linear policy over the
game's state vector.

A policy scores each of the eight actions as a weighted sum of the state's numbers (scaled to
about 0..1) and takes the best. The method keeps a Gaussian over the weights: each generation
draws candidates, plays each for an episode of fixed seed and length, and refits the Gaussian
to the best fifth. The score is the game's: points for knocking enemies over and kicking them
off, and for the POW block.

    PYTHONPATH=python /usr/bin/python3 examples/cem_agent.py
"""

import sys

import numpy as np

import qolt

# The state's numbers run up to a few hundred (positions, the score in thousands): scaled so
# that no weight has to be tiny.
SCALE = 1 / 320.0


class LinearPolicy:
    """argmax over actions of W @ (state * SCALE) + b; picklable, so it runs on dask workers."""

    def __init__(self, weights):
        n = len(qolt.number_fields())
        w = np.asarray(weights, np.float64)
        self.w = w[: 8 * n].reshape(8, n)
        self.b = w[8 * n:]

    def __call__(self, obs):
        return int(np.argmax(self.w @ (obs * SCALE) + self.b))


def n_weights():
    return 8 * len(qolt.number_fields()) + 8


def episode_score(policy, seed, steps, frameskip):
    env = qolt.Env(obs_type="state", frameskip=frameskip, max_episode_steps=steps)
    obs, _ = env.reset(seed=seed)
    total = 0.0
    for _ in range(steps):
        obs, reward, terminated, truncated, _ = env.step(policy(obs))
        total += reward
        if terminated or truncated:
            break
    env.close()
    return total


def random_score(seed, steps, frameskip, episodes=1):
    """What uniformly random actions score on the same games (the agent's baseline)."""
    rng = np.random.default_rng(seed + 1000)
    return float(np.mean([episode_score(lambda _obs: int(rng.integers(8)), seed + e, steps, frameskip)
                          for e in range(episodes)]))


def train(seed=0, generations=6, population=24, elite=5, steps=600, frameskip=4, log=None):
    """The mean weights after training, and each generation's best score."""
    rng = np.random.default_rng(seed)
    mean = np.zeros(n_weights())
    std = np.full(n_weights(), 1.0)
    best = []
    for g in range(generations):
        candidates = mean + std * rng.standard_normal((population, n_weights()))
        scores = np.array([episode_score(LinearPolicy(c), seed, steps, frameskip) for c in candidates])
        top = candidates[np.argsort(scores)[-elite:]]
        mean, std = top.mean(axis=0), top.std(axis=0) + 0.05
        best.append(float(scores.max()))
        if log:
            log(f"generation {g + 1}: best {scores.max():.0f}, mean {scores.mean():.0f}")
    return mean, best


def main():
    seed, steps, frameskip = 0, 600, 4
    weights, _ = train(seed, steps=steps, frameskip=frameskip, log=print)
    agent = episode_score(LinearPolicy(weights), seed, steps, frameskip)
    print(f"agent {agent:.0f} points, random play {random_score(seed, steps, frameskip, 8):.0f} (mean of 8), "
          f"seed {seed}, {steps} steps of {frameskip} updates")
    return 0


if __name__ == "__main__":
    sys.exit(main())
