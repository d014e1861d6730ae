# The bit patterns of rayleigh_channels in tests/octave/test_ergodic.m, worked
# out from the definition in its help text with Python's exact integers (the
# jump as plain matrix powers mod m, no splitting of products). Run:
#   python3 tests/octave/rayleigh_reference.py
import math, struct
m1=4294967087; m2=4294944443
A1=[[0,1,0],[0,0,1],[m1-810728,1403580,0]]
A2=[[0,1,0],[0,0,1],[m2-1370589,0,527612]]
def mul(A,B,m): return [[sum(A[i][k]*B[k][j] for k in range(3))%m for j in range(3)] for i in range(3)]
def pw(A,e,m):
    R=[[1,0,0],[0,1,0],[0,0,1]]
    while e:
        if e&1: R=mul(R,A,m)
        A=mul(A,A,m); e>>=1
    return R
def vec(A,s,m): return [sum(A[i][k]*s[k] for k in range(3))%m for i in range(3)]
def channel(M,N,seed,r):
    e=seed*2**127+(r-1)*2**76
    s1=vec(pw(A1,e,m1),[12345]*3,m1); s2=vec(pw(A2,e,m2),[12345]*3,m2)
    def u():
        nonlocal s1,s2
        p1=(1403580*s1[1]-810728*s1[0])%m1; s1=[s1[1],s1[2],p1]
        p2=(527612*s2[2]-1370589*s2[0])%m2; s2=[s2[1],s2[2],p2]
        d=(p1-p2)%m1
        if d==0: d=m1
        return d/(m1+1)
    out=[]
    while len(out)<2*M*N:
        a=u(); w=u()
        x=((2*w-1)*0.8577638849607068)/a
        if x*x <= -4*math.log(a): out.append(x*math.sqrt(0.5))
    return out
h=lambda x: struct.pack('>d',x).hex()
for (M,N,seed,r) in [(2,2,0,1),(2,2,0,2),(2,2,1,1),(1,3,4294967295,2**51)]:
    v=channel(M,N,seed,r)
    print(M,N,seed,r,' '.join(h(x) for x in v))
