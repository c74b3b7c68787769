package com.vestan.tavro.test;

// A class whose static initialiser throws.
public final class BrokenInit {
    static final int VALUE = compute();

    private static int compute() {
        throw new IllegalStateException("cannot initialise");
    }

    public static String hello() {
        return "unreachable";
    }
}
