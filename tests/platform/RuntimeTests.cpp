/*
 * Exercises the object tree, the behaviour lifecycle, weak handles and scene loading against a
 * real Engine. Each test builds its own engine, and those that need frames advance it through a
 * HeadlessDriver, one StepOnce at a time. The small behaviours defined here report back by writing
 * into variables of the test, held by reference or captured in a lambda, so those variables must
 * live as long as the engine can still call the behaviour. Changes made between steps act at once,
 * while a scene load asked for inside a step waits for that step's end, and several tests depend
 * on that difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/HeadlessDriver.h"
#include "platform/Image.h"

namespace tiravel {
namespace {

// Writes down every lifecycle call it gets, in order.
class Recorder : public Behaviour {
  public:
    // The list is held by reference and not copied, so it must still exist when the last call,
    // OnDestroy, arrives.
    explicit Recorder(std::vector<std::string>& calls) : calls_(calls) {}

  protected:
    void Awake() override { calls_.push_back("Awake"); }
    void OnEnable() override { calls_.push_back("OnEnable"); }
    void Start() override { calls_.push_back("Start"); }
    // Counted instead of written to the list, so the expected sequence of calls does not depend on
    // how many frames a test steps.
    void Update() override { ++updates; }
    void OnDisable() override { calls_.push_back("OnDisable"); }
    void OnDestroy() override { calls_.push_back("OnDestroy"); }

  public:
    int updates = 0;

  private:
    std::vector<std::string>& calls_;
};

TEST(GameObjectTree, FindsChildrenByPathAndTracksActivityThroughParents) {
    Engine engine;
    GameObject& panel = engine.CreateObject("Panel");
    GameObject& avatar = panel.CreateChild("Avatar");
    GameObject& friendAvatar = avatar.CreateChild("FriendAvatar");

    // The path is relative to the panel and leaves out the panel's own name.
    EXPECT_EQ(panel.Find("Avatar/FriendAvatar"), &friendAvatar);
    EXPECT_EQ(panel.Find("Avatar/Missing"), nullptr);

    // Switching a parent off leaves the child's own flag alone: activeSelf stays true while
    // activeInHierarchy turns false. That is why switching the panel on again is enough to bring
    // the child back.
    panel.SetActive(false);
    EXPECT_TRUE(friendAvatar.activeSelf());
    EXPECT_FALSE(friendAvatar.activeInHierarchy());
    EXPECT_EQ(engine.Find("FriendAvatar"), nullptr) << "inactive objects are not found by name";
    panel.SetActive(true);
    EXPECT_EQ(engine.Find("FriendAvatar"), &friendAvatar);
}

TEST(GameObjectTree, LastSiblingDrawsLast) {
    Engine engine;
    GameObject& board = engine.CreateObject("Board");
    GameObject& first = board.CreateChild("First");
    board.CreateChild("Second");
    // The children start as First (0) and Second (1). Moving First to the end gives Second, First,
    // so First now has index 1.
    first.SetAsLastSibling();
    EXPECT_EQ(&board.GetChild(1), &first);
    EXPECT_EQ(first.GetSiblingIndex(), 1);
}

TEST(Behaviours, LifecycleRunsInOrderAcrossActivationAndDestruction) {
    Engine engine;
    HeadlessDriver driver(engine);
    std::vector<std::string> calls;
    GameObject& object = engine.CreateObject("Thing");
    Recorder& recorder = object.AddComponent<Recorder>(calls);

    // Start and the first Update fall in the same step, which is why two active steps give two
    // updates.
    driver.StepOnce();
    driver.StepOnce();
    object.SetActive(false);
    driver.StepOnce();
    // Coming back brings a second OnEnable but no second Awake or Start, since those run once in a
    // behaviour's life. No step follows before the destruction, so the update count stays at 2.
    object.SetActive(true);
    engine.Destroy(&object);

    EXPECT_EQ(calls, (std::vector<std::string>{"Awake", "OnEnable", "Start", "OnDisable", "OnEnable",
                                               "OnDisable", "OnDestroy"}));
    // The recorder is read after Destroy, which works because the memory of a destroyed object is
    // not released at once. Keep StepOnce out from between the two.
    EXPECT_EQ(recorder.updates, 2) << "no Update while inactive";
}

TEST(Behaviours, AwakeWaitsUntilTheObjectIsFirstActive) {
    std::vector<std::string> calls;  // outlives the engine, which destroys the window last
    Engine engine;
    GameObject& window = engine.CreateObject("Window");
    // The window must be off before the recorder is added, or Awake would run during AddComponent.
    window.SetActive(false);
    window.AddComponent<Recorder>(calls);
    EXPECT_TRUE(calls.empty());
    // No driver is needed: Awake and OnEnable run inside SetActive itself. Start is missing from
    // the expected list because it waits for a step.
    window.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake", "OnEnable"}));
}

TEST(WeakHandles, ReadAbsentOnceTheObjectIsDestroyedEvenBeforeItsMemoryGoes) {
    Engine engine;
    HeadlessDriver driver(engine);
    GameObject& dice = engine.CreateObject("Dice");
    Image& picture = dice.AddComponent<Image>();
    Handle<GameObject> object = &dice;
    Handle<Image> image = &picture;

    engine.Destroy(&dice);
    // Checked before any step, so the handles must follow the destruction itself and not the later
    // release of memory. The component's handle goes absent together with its object's.
    EXPECT_FALSE(object);
    EXPECT_EQ(image.Get(), nullptr);
    driver.StepOnce();
    EXPECT_FALSE(object);

    // A new object taking the freed slot is not the old one.
    GameObject& other = engine.CreateObject("Other");
    EXPECT_FALSE(object);
    EXPECT_TRUE(Handle<GameObject>(&other));
}

TEST(WeakHandles, DestroyingAnObjectInsideItsOwnClickIsSafe) {
    Engine engine;
    HeadlessDriver driver(engine);
    GameObject& dialog = engine.CreateObject("Dialog");
    Button& close = dialog.CreateChild("Close").AddComponent<Button>();
    // The listener destroys the button's parent while the button's own Press is still running, so
    // the button and its listener have to stay in memory until that call has returned.
    close.onClick.AddListener([&] { engine.Destroy(&dialog); });
    Handle<Button> handle = &close;

    close.Press();
    // The handle already reads absent when Press returns. The step below then gives the engine its
    // chance to release the dialog.
    EXPECT_FALSE(handle);
    driver.StepOnce();
    EXPECT_EQ(engine.Find("Dialog"), nullptr);
}

TEST(Scenes, LoadingDestroysTheSceneButKeepsSurvivors) {
    std::vector<std::string> calls;
    Engine engine;
    HeadlessDriver driver(engine);
    engine.scenes().Register("MenuScene",
                             [&](Engine& e) { e.CreateObject("Menu").AddComponent<Recorder>(calls); });
    engine.scenes().Register("GameScene", [](Engine& e) { e.CreateObject("Board"); });

    // No frame is running, so the scene is built before LoadScene returns and Menu can be looked
    // up right away.
    ASSERT_TRUE(engine.scenes().LoadScene("MenuScene"));
    GameObject& manager = engine.CreateObject("Manager");
    // The manager was created while MenuScene was active and would go with it if it were not
    // marked here.
    engine.DontDestroyOnLoad(manager);
    // Held as a handle because the menu is destroyed by the next load, after which a plain pointer
    // could not be tested.
    Handle<GameObject> menu = engine.Find("Menu");
    ASSERT_TRUE(menu);

    ASSERT_TRUE(engine.scenes().LoadScene("GameScene"));
    EXPECT_FALSE(menu);
    EXPECT_EQ(calls.back(), "OnDestroy");
    EXPECT_NE(engine.Find("Board"), nullptr);
    EXPECT_EQ(engine.Find("Manager"), &manager);
    EXPECT_EQ(engine.scenes().activeSceneName(), "GameScene");
    // An unregistered name is reported through the return value.
    EXPECT_FALSE(engine.scenes().LoadScene("NoSuchScene"));
}

// A program ends its objects while what they use still exists: the engine itself goes later.
TEST(Scenes, DestroyingAllObjectsEndsTheSceneAndTheSurvivorsAtOnce) {
    std::vector<std::string> calls;
    Engine engine;
    engine.CreateObject("Board").AddComponent<Recorder>(calls);
    GameObject& manager = engine.CreateObject("Manager");
    manager.AddComponent<Recorder>(calls);
    engine.DontDestroyOnLoad(manager);

    engine.DestroyAllObjects();
    // Both recorders write to the same list: one belonged to the scene, the other had been marked
    // to survive loads. Two OnDestroy entries without a single step show that both ended inside
    // the call.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnDestroy"), 2);
    EXPECT_EQ(engine.Find("Board"), nullptr);
    EXPECT_EQ(engine.Find("Manager"), nullptr);
}

// Asks for a scene load from its Update and looks whether its own scene is still there right after.
class SceneSwitcher : public Behaviour {
  public:
    explicit SceneSwitcher(bool& menuFoundAfterAsking) : menuFoundAfterAsking_(menuFoundAfterAsking) {}

  protected:
    void Update() override {
        // This behaviour belongs to the scene being replaced. If the load ran here, its object
        // would be destroyed under the running Update, and the next line still uses it.
        engine().scenes().LoadScene("GameScene");
        menuFoundAfterAsking_ = engine().Find("Menu") != nullptr;
    }

  private:
    bool& menuFoundAfterAsking_;
};

TEST(Scenes, ALoadAskedForDuringAFrameHappensAtItsEnd) {
    Engine engine;
    HeadlessDriver driver(engine);
    bool menuFoundAfterAsking = false;
    engine.scenes().Register("MenuScene", [&](Engine& e) {
        e.CreateObject("Menu").AddComponent<SceneSwitcher>(menuFoundAfterAsking);
    });
    engine.scenes().Register("GameScene", [](Engine& e) { e.CreateObject("Board"); });
    // Outside a frame this load is immediate, so the lookup on the next line finds the menu and
    // may be dereferenced.
    engine.scenes().LoadScene("MenuScene");
    Handle<SceneSwitcher> switcher = engine.Find("Menu")->GetComponent<SceneSwitcher>();

    driver.StepOnce();
    EXPECT_TRUE(menuFoundAfterAsking) << "the menu stays until the frame ends";
    EXPECT_FALSE(switcher);
    EXPECT_NE(engine.Find("Board"), nullptr);
}

// Runs `onUpdate` in its Update, once per frame.
class Scripted : public Behaviour {
  public:
    explicit Scripted(std::function<void()> onUpdate) : onUpdate_(std::move(onUpdate)) {}
    int updates = 0;

  protected:
    void Update() override {
        ++updates;
        // An empty function is allowed, for a script that only counts its updates. Calling an
        // empty std::function would throw.
        if (onUpdate_) {
            onUpdate_();
        }
    }

  private:
    std::function<void()> onUpdate_;
};

TEST(Behaviours, AnObjectActivatedAndDestroyedInTheSameStepIsNeverStartedNorUpdated) {
    Engine engine;
    HeadlessDriver driver(engine);
    std::vector<std::string> calls;
    GameObject& window = engine.CreateObject("Window");
    window.SetActive(false);
    Recorder& recorder = window.AddComponent<Recorder>(calls);
    Handle<Recorder> handle = &recorder;
    bool done = false;
    engine.CreateObject("Script").AddComponent<Scripted>([&] {
        // The script keeps running in the later steps, when the window is gone. The flag keeps it
        // from using the captured reference again.
        if (!done) {
            done = true;
            // Awake and OnEnable run at once here, and OnDisable and OnDestroy in the next line.
            // Start and Update would come later in the step, and by then the window is destroyed.
            window.SetActive(true);
            engine.Destroy(&window);
        }
    });
    driver.StepOnce();
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake", "OnEnable", "OnDisable", "OnDestroy"}));
    EXPECT_FALSE(handle);
    // Further steps after the window's destruction would bring out an entry left behind in the
    // engine's update order.
    driver.StepOnce();
    driver.StepOnce();
}

TEST(Behaviours, ABehaviourDeactivatedDuringAnotherOnesUpdateMissesThatFrame) {
    Engine engine;
    HeadlessDriver driver(engine);
    // This object is created before First, but its script is added after First's. The expected
    // counts show that the order of the behaviours decides who runs first, not that of their
    // objects.
    GameObject& later = engine.CreateObject("Later");
    Scripted* laterScript = nullptr;
    Scripted& first = engine.CreateObject("First").AddComponent<Scripted>([&] { later.SetActive(false); });
    laterScript = &later.AddComponent<Scripted>(nullptr);
    driver.StepOnce();
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(laterScript->updates, 0) << "deactivated before its turn came";

    // Later is active when the second step begins, yet it is switched off again before its turn,
    // so its count stays at 0.
    later.SetActive(true);
    driver.StepOnce();
    EXPECT_EQ(laterScript->updates, 0) << "deactivated again by the first one, which runs first";
}

TEST(Behaviours, ABehaviourActivatedDuringAnEarlierOnesUpdateRunsInThatFrameInCreationOrder) {
    Engine engine;
    HeadlessDriver driver(engine);
    std::vector<std::string> order;
    GameObject& a = engine.CreateObject("A");
    GameObject& b = engine.CreateObject("B");
    GameObject& c = engine.CreateObject("C");
    a.AddComponent<Scripted>([&] {
        order.push_back("A");
        c.SetActive(true);
    });
    b.AddComponent<Scripted>([&] { order.push_back("B"); });
    c.AddComponent<Scripted>([&] { order.push_back("C"); });
    // All three run once before two of them are switched off, so the second step deals with
    // behaviours that have already been started.
    driver.StepOnce();
    c.SetActive(false);
    b.SetActive(false);
    b.SetActive(true);  // back on the list, in its own place
    order.clear();
    // C is off when this step begins. A switches it on, and because C's place comes after A's, the
    // pass still reaches it: A, B, C.
    driver.StepOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Behaviours, ABehaviourDisabledAndEnabledAgainDuringAPassKeepsItsPlace) {
    Engine engine;
    HeadlessDriver driver(engine);
    std::vector<std::string> order;
    // A's lambda needs B before B exists, so it captures this variable by reference and reads it
    // only when a step runs, after it has been filled in.
    Scripted* b = nullptr;
    engine.CreateObject("A").AddComponent<Scripted>([&] {
        order.push_back("A");
        // B is switched off and on before its turn in the same pass. It must run exactly once per
        // frame, neither skipped nor repeated, so two frames give A, B, A, B.
        b->SetEnabled(false);
        b->SetEnabled(true);
    });
    b = &engine.CreateObject("B").AddComponent<Scripted>([&] { order.push_back("B"); });
    driver.StepOnce();
    driver.StepOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A", "B"}));
}

}  // namespace
}  // namespace tiravel
