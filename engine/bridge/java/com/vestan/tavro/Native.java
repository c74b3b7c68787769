package com.vestan.tavro;

/**
 * The way back from Java to the engine. The engine binds sendMessage when it starts the Java VM;
 * the text reaches the named scene object's method on the engine's main thread at the start of
 * the next frame. Any Java thread may call it.
 */
public final class Native {
    private Native() {}

    /** Sends text to the method of the scene object named (for the game: "Game", "DispatchMessage"). */
    public static native void sendMessage(String objectName, String method, String text);
}
