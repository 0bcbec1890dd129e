// Office hosts that call the engine's natives from inside its callbacks, from a real JVM:
// one that shuts the engine down from OnSaveDoc, one that asks for the next PDF from
// OnSaveDoc, and a source path longer than the native's slot. Exits non-zero on any
// failure.
package officehost;

import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.imageio.ImageIO;

public final class CallbackHostTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    private static String jpeg(Path dir, String name) throws Exception {
        BufferedImage image = new BufferedImage(80, 60, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setColor(Color.ORANGE);
        g.fillRect(0, 0, 80, 60);
        g.dispose();
        File file = dir.resolve(name).toFile();
        ImageIO.write(image, "jpeg", file);
        return file.getPath();
    }

    private static boolean qpdfPasses(String pdf) throws Exception {
        Process p = new ProcessBuilder("qpdf", "--check", pdf).redirectErrorStream(true).start();
        p.getInputStream().readAllBytes();
        return p.waitFor() == 0;
    }

    private static long count(java.util.List<String> events, String what) {
        return events.stream().filter(e -> e.equals(what)).count();
    }

    public static void main(String[] args) throws Exception {
        Path dir = Files.createTempDirectory("callbackhost");
        String a = jpeg(dir, "a.jpg");

        // Shutdown from inside OnSaveDoc: it happens once the report has returned.
        OfficeHost finisher = new OfficeHost() {
            @Override public void onSaveDoc(int result) {
                super.onSaveDoc(result);
                engine.IFinalize();
            }
        };
        finisher.quiet = true;
        check(finisher.start(dir.toString()), "engine starts");
        String first = dir.resolve("first.pdf").toString();
        check(finisher.convert(new String[] {a}, first) == 1, "the job saves: " + finisher.events);
        int saved = finisher.events.indexOf("SaveDoc 1");
        check(saved >= 0 && finisher.events.subList(saved + 1, finisher.events.size())
                                .equals(java.util.List.of("TimerStop", "FinalizeComplete")),
              "shutdown follows the report: " + finisher.events);
        check(qpdfPasses(first), "qpdf --check passes on " + first);

        // The next request from inside OnSaveDoc: the finished job is reported once, the
        // new one runs on the following ticks.
        String second = dir.resolve("second.pdf").toString();
        OfficeHost chain = new OfficeHost() {
            boolean asked;
            @Override public void onSaveDoc(int result) {
                super.onSaveDoc(result);
                if (!asked) {
                    asked = true;
                    engine.IGetImgToPDF(new String[] {a, a}, second, 0, 0);
                }
            }
        };
        chain.quiet = true;
        check(chain.start(dir.toString()), "engine starts again");
        String third = dir.resolve("third.pdf").toString();
        chain.convert(new String[] {a}, third);
        check(count(chain.events, "SaveDoc 1") == 2 && count(chain.events, "SaveDoc 0") == 0,
              "each job reported once, both saved: " + chain.events);
        check(qpdfPasses(third) && qpdfPasses(second), "both PDFs pass qpdf --check");

        // A source path longer than its slot fails the job; no PDF is made of a cut name.
        String longPath = dir + "/" + "q".repeat(1100) + ".jpg";
        String cut = dir.resolve("cut.pdf").toString();
        check(chain.convert(new String[] {a, longPath}, cut) == 0, "a path too long reports SaveDoc 0");
        check(!new File(cut).exists(), "no PDF for a path too long");

        chain.finish();
        try (var walk = Files.walk(dir)) {
            walk.sorted(java.util.Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
        System.exit(failures == 0 ? 0 : 1);
    }
}
