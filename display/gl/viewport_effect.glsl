// The viewport effect, technique "T0": every scene object drawn in six
// passes.
//   pass 0  shaded triangles: two lights fixed to the camera, the specular
//           curve, cartoon steps                       (PASS_SHADED)
//   pass 1  triangles in the flat diffuse colour       (PASS_FLAT)
//   pass 2-5 black edges moved half a pixel right, left, up and down, so the
//           four together draw every edge about two pixels wide (PASS_WIRE)
// The program that loads this text compiles it once per pass kind, after a
// "#version 330 core" line and the defines of the pass kind and of the stage
// (VERTEX_STAGE or FRAGMENT_STAGE). Pass 0 is compiled twice, with
// SMOOTH_NORMALS (vertex normals) and without (triangle normals), and the
// value of ShadeSmooth_Enabled picks one, so that neither carries the other's
// normal.
//
// Matrices are row-vector matrices (a point is transformed as p * M, the
// translation in the last row), uploaded row by row.
// Clip-space depth runs from 0 to w as in Direct3D; ToTarget turns it into
// OpenGL's -w ... w and places the client rectangle in the framebuffer.

uniform mat4 WorldViewProjTM; // object -> client clip space
uniform mat4 WorldTM;         // object -> world
uniform mat4 CameraTM;        // camera -> world

uniform vec4 DiffuseColor;  // already raised to 1/2.2
uniform vec4 SpecularColor; // already raised to 1/2.2
uniform float Specular_Level;
uniform float Specular_PwrUp;
uniform float Specular_PwrDn;

uniform float InvViewWidth;  // 1 / client width
uniform float InvViewHeight; // 1 / client height

uniform bool Wireframe_Enabled;
uniform bool Cartoon_Enabled;
// Chooses pass 0's program (SMOOTH_NORMALS or not); read by no stage.
uniform bool ShadeSmooth_Enabled;

// Declared for materials with a diffuse map; no pass reads them.
uniform bool TextureDiffuse_Enabled;
uniform sampler2D TextureDiffuse;

// Worked out from CameraTM by the program once per change of it: the two
// lights' world directions (camera-space (150, 150, 300) and
// (-150, -150, -100), rotated and normalised) and the camera's position.
uniform vec3 Light0Dir;
uniform vec3 Light1Dir;
uniform vec3 CameraPos;

// Client clip space -> framebuffer clip space: x' = x * s.x + w * s.z,
// y' = y * s.y + w * s.w.
uniform vec4 ViewportToTarget;

// Wire passes: the direction of this pass's half-pixel move, (1, 0),
// (-1, 0), (0, 1) or (0, -1).
uniform vec2 WireDirection;

vec4 ToTarget(vec4 c) {
    return vec4(c.x * ViewportToTarget.x + c.w * ViewportToTarget.z,
                c.y * ViewportToTarget.y + c.w * ViewportToTarget.w, 2.0 * c.z - c.w, c.w);
}

#if defined(VERTEX_STAGE)

layout(location = 0) in vec3 Position;
layout(location = 1) in vec3 Normal;
layout(location = 2) in vec3 UVW;
layout(location = 3) in vec3 TriangleNormal;

#if defined(PASS_SHADED)
out vec3 vWorldPosition;
out vec3 vNormal; // the vertex normal, or the triangle normal

void main() {
    gl_Position = ToTarget(vec4(Position, 1.0) * WorldViewProjTM);
    vec4 world = vec4(Position, 1.0) * WorldTM;
    vWorldPosition = world.xyz / world.w;
#if defined(SMOOTH_NORMALS)
    vNormal = normalize((vec4(normalize(Normal), 0.0) * WorldTM).xyz);
#else
    vNormal = normalize((vec4(normalize(TriangleNormal), 0.0) * WorldTM).xyz);
#endif
}
#endif

#if defined(PASS_FLAT)
void main() { gl_Position = ToTarget(vec4(Position, 1.0) * WorldViewProjTM); }
#endif

#if defined(PASS_WIRE)
void main() {
    vec4 c = vec4(Position, 1.0) * WorldViewProjTM;
    c /= abs(c.w);
    c.z -= 0.000001;
    // Outside the depth range: nothing of the edge is drawn.
    if (!Wireframe_Enabled) c.z = 2.0;
    c.x += WireDirection.x * InvViewWidth;
    c.y += WireDirection.y * InvViewHeight;
    gl_Position = ToTarget(c);
}
#endif

#endif // VERTEX_STAGE

#if defined(FRAGMENT_STAGE)

out vec4 FragColor;

#if defined(PASS_SHADED)
in vec3 vWorldPosition;
in vec3 vNormal;

// a^e for a >= 0 and e >= 0, with 0^0 = 1 (pow leaves a = 0 undefined).
float PowNonNegative(float a, float e) {
    return a > 0.0 ? pow(a, e) : (e > 0.0 ? 0.0 : 1.0);
}

// The specular curve: 0 below 0, else Level * |1 - |1 - x|^PwrUp|^PwrDn.
float Get_Specular_Value(float x) {
    float f = Specular_Level *
              PowNonNegative(abs(1.0 - PowNonNegative(abs(1.0 - x), Specular_PwrUp)), Specular_PwrDn);
    return x < 0.0 ? 0.0 : f;
}

void main() {
    vec3 n = normalize(vNormal);
    float d0 = max(0.0, dot(n, Light0Dir));
    float d1 = max(0.0, dot(n, Light1Dir));
    vec3 r = reflect(normalize(vWorldPosition - CameraPos), n);
    float s = Get_Specular_Value(d0 * dot(Light0Dir, r)) + Get_Specular_Value(d1 * dot(Light1Dir, r));
    float d = d0 + d1;
    if (Cartoon_Enabled) {
        s = floor(5.0 * s) / 5.0;
        d = floor(10.0 * d) / 10.0;
    }
    vec3 spec = SpecularColor.rgb * s;
    vec3 diff = DiffuseColor.rgb * d;
    FragColor = vec4(diff * (1.0 - spec) + spec, 1.0);
}
#endif

#if defined(PASS_FLAT)
void main() { FragColor = vec4(DiffuseColor.rgb, 1.0); }
#endif

#if defined(PASS_WIRE)
void main() { FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
#endif

#endif // FRAGMENT_STAGE
